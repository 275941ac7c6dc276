/*
 * Sets up folders that do and do not look like remains of an interrupted sync or upload, runs the
 * sweep once and checks which are gone. To be removed, an entry has to be a real folder, directly
 * in the root that goes with its prefix, named with that prefix and exactly six letters or digits,
 * and not held by this process. The first test varies the name, place and kind of entry; the
 * second varies the data folder and the system's temporary folder around it.
 */
#include "app/online/games/velmora_leftovers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/temporary_folder.h"
#include "test_support/folder_contents.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using test_support::folder_entries;

TEST(VelmoraLeftoversTest, TheSweepRemovesLeftBehindStagingAndArchiveFoldersAndNothingElse) {
  test_support::TempDir dir;
  VelmoraPlatform platform;
  platform.games_root = dir.path() / "games";
  platform.temp_root = dir.path() / "tmp";
  const fs::path elsewhere = dir.path() / "elsewhere";
  for (const fs::path& folder : {platform.games_root, platform.temp_root, elsewhere})
    fs::create_directories(folder);
  // The link among the cases points to this folder, so the file would be lost if the sweep
  // followed links while deleting.
  std::ofstream(elsewhere / "keep.txt") << "kept";

  struct Case {
    const char* what;
    fs::path path;
    enum { folder, file, link } kind;
    bool removed;
  };
  // The suffixes probe the rule from both sides: "a1B2c3" has six characters and goes, "a1B2c" has
  // five and "abcdefg" seven, and "ab-.ef" has six but not all letters or digits. Each prefix
  // counts in its own root alone, so swapping the two keeps both folders.
  const Case cases[] = {
      {"a staging folder", platform.games_root / ".velmora-staging-a1B2c3", Case::folder, true},
      {"an archive folder", platform.temp_root / "velmora-Zx9Q0p", Case::folder, true},
      {"a game's folder", platform.games_root / "snake", Case::folder, false},
      {"a short name", platform.games_root / ".velmora-staging-a1B2c", Case::folder, false},
      {"a long name", platform.temp_root / "velmora-abcdefg", Case::folder, false},
      {"not letters or digits", platform.games_root / ".velmora-staging-ab-.ef", Case::folder, false},
      {"a staging name among the archives", platform.temp_root / ".velmora-staging-Aa1Bb2", Case::folder,
       false},
      {"an archive name among the games", platform.games_root / "velmora-Q1w2e3", Case::folder, false},
      {"another program's folder", platform.temp_root / "program-Zx9Q0p", Case::folder, false},
      {"a file", platform.temp_root / "velmora-zzzzzz", Case::file, false},
      {"a link to a folder", platform.games_root / ".velmora-staging-Lnk123", Case::link, false},
  };
  for (const Case& c : cases) {
    if (c.kind == Case::folder) {
      // The folders are not empty, so the sweep has to delete them with their contents.
      fs::create_directories(c.path / "js");
      std::ofstream(c.path / "js" / "app.js") << "start();";
    } else if (c.kind == Case::file) {
      std::ofstream(c.path) << "mine";
    } else {
      fs::create_directory_symlink(elsewhere, c.path);
    }
  }
  // Folders this process holds are in use, however their parent is spelled.
  auto staging = platform::TemporaryFolder::create(platform.games_root / ".", kVelmoraStagingPrefix);
  auto archive = platform::TemporaryFolder::create(platform.temp_root, kVelmoraArchivePrefix);
  // Both holders stay alive until the test ends, which keeps their folders in use during the
  // sweep. The first was created through "games/.", so a comparison of plain path text would not
  // recognise it.
  ASSERT_TRUE(staging && archive);

  sweep_velmora_leftovers(platform);

  // The status is that of the entry itself; a plain exists() would follow the link and answer for
  // its target instead.
  for (const Case& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.removed) << c.what;
  EXPECT_TRUE(fs::is_directory(staging->path()));
  EXPECT_TRUE(fs::is_directory(archive->path()));
  EXPECT_EQ(folder_entries(elsewhere), std::vector<std::string>{"keep.txt"});
}

// The system's temporary folder is shared with the user's other programs and with other instances of
// this one, each with a data folder of its own: none of what they keep there is the start's to remove,
// whatever its name.
TEST(VelmoraLeftoversTest, TheSweepLooksOnlyInsideTheDataFolder) {
  test_support::TempDir dir;
  const fs::path system_temp = dir.path() / "system-temp";
  fs::create_directories(system_temp);
  // Set before the platforms are built, so that a temporary root taken from the environment would
  // land in system_temp and fail the parent check below.
  const test_support::ScopedEnv env({{"TMPDIR", system_temp.string()}});
  const VelmoraPlatform platform = velmora_platform_from(nullptr, dir.path() / "data");
  const VelmoraPlatform other_instance = velmora_platform_from(nullptr, dir.path() / "other-data");
  for (const fs::path& root : {platform.games_root, platform.temp_root}) {
    EXPECT_EQ(root.parent_path(), dir.path() / "data") << root;
  }

  struct Case {
    const char* what;
    fs::path path;
    bool removed;
  };
  // The words "export" and "assets" have six letters each, so these names fit the archive pattern
  // completely and their place is all that protects them.
  const Case cases[] = {
      {"the user's export", system_temp / "velmora-export", false},
      {"the user's assets", system_temp / "velmora-assets", false},
      {"an archive folder of an earlier layout", system_temp / "velmora-Zx9Q0p", false},
      {"another instance's download in progress", other_instance.temp_root / "velmora-Ab12Cd", false},
      {"another instance's unpacking", other_instance.games_root / ".velmora-staging-Ab12Cd", false},
      {"this data folder's archive folder", platform.temp_root / "velmora-Zx9Q0p", true},
      {"this data folder's staging folder", platform.games_root / ".velmora-staging-Zx9Q0p", true},
  };
  for (const Case& c : cases) {
    // This also creates the roots themselves, which nothing in the test has made before.
    fs::create_directories(c.path);
    std::ofstream(c.path / "source.zip") << "PK";
  }

  // Only the first platform is swept; the other instance's folders carry matching names and have
  // to survive.
  sweep_velmora_leftovers(platform);

  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path / "source.zip"), !c.removed) << c.what;
}

}  // namespace
}  // namespace brovanthe
