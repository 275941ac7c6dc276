/*
 * Checks how the application's data folder, the home folder and the executable's folder are found.
 * The first two are worked out from values passed as arguments, so their cases don't depend on the
 * environment the tests run in, while the last asks about the running process itself.
 */
#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brovanthe::platform {
namespace {

struct DataDirCase {
  const char* name;
  std::optional<std::string> appdata, xdg_data_home, home;
  std::optional<std::string> expected;
};

TEST(AppDataDir, FollowsTheFallbackOrder) {
  const DataDirCase cases[] = {
      {"appdata wins", "/a", "/x", "/h", "/a/brovanthe"},
      {"empty appdata skipped", "", "/x", "/h", "/x/brovanthe"},
      {"relative xdg skipped", std::nullopt, "rel", "/h", "/h/.local/share/brovanthe"},
      {"home last", std::nullopt, std::nullopt, "/h", "/h/.local/share/brovanthe"},
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto dir = app_data_dir_from(c.appdata, c.xdg_data_home, c.home);
    // Compared as an optional string, so that "nothing set" expects no folder at all and not an
    // empty path.
    std::optional<std::string> actual;
    if (dir) actual = dir->string();
    EXPECT_EQ(actual, c.expected) << c.name;
  }
}

TEST(HomeDir, PrefersUserProfile) {
  EXPECT_EQ(home_dir_from("/profile", "/home/u"), std::filesystem::path("/profile"));
  EXPECT_EQ(home_dir_from(std::nullopt, "/home/u"), std::filesystem::path("/home/u"));
}

TEST(ExecutableDir, IsTheFolderOfThisTestBinary) {
  auto dir = executable_dir();
  ASSERT_TRUE(dir.has_value());
  // Ties the test to the binary's name: renaming platform_tests means changing it here too.
  EXPECT_TRUE(std::filesystem::exists(*dir / "platform_tests"));
}

}  // namespace
}  // namespace brovanthe::platform
