#include "platform/file_version.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "test_support/eventually.h"
#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

// A file reached by a link has the version of the file it is opened as; in a folder's listing a
// link is passed over, so there it has none.
TEST(FileVersionTest, APathFollowsLinksAndAFolderEntryDoesNot) {
  test_support::TempDir temp;
  std::ofstream(temp.path() / "history.jsonl") << "x";
  std::filesystem::create_symlink(temp.path() / "history.jsonl", temp.path() / "link.jsonl");
  std::filesystem::create_directory(temp.path() / "folder");

  const auto file = file_version(temp.path() / "history.jsonl");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file_version(temp.path() / "link.jsonl"), file);
  EXPECT_EQ(file_version(temp.path() / "folder"), std::nullopt);
  EXPECT_EQ(file_version(temp.path() / "missing.jsonl"), std::nullopt);

  const UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(file_version_in(folder, "history.jsonl"), file);
  EXPECT_EQ(file_version_in(folder, "link.jsonl"), std::nullopt);
}

// A folder's version, by a path below an open folder or of the open folder itself, changes as its
// entries do; a file has none.
TEST(FileVersionTest, AFolderHasAVersionThatItsEntriesChange) {
  test_support::TempDir temp;
  std::filesystem::create_directories(temp.path() / "a" / "b");
  const UniqueFd root(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const UniqueFd inner(::open((temp.path() / "a" / "b").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  const auto before = folder_version_in(root, "a/b");
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(folder_version_in(inner, ""), before);
  // Past the tick of the file system's clock in which the folder was made: a file written now is
  // given a later time.
  ASSERT_TRUE(test_support::eventually(
      [&] {
        std::ofstream(temp.path() / "clock") << "x";
        const auto written = file_version(temp.path() / "clock");
        return written && written->modified_ns > std::max(before->modified_ns, before->changed_ns);
      },
      std::chrono::seconds(5)));
  std::ofstream(temp.path() / "a" / "b" / "x.jsonl") << "x";
  EXPECT_NE(folder_version_in(root, "a/b"), before);
  EXPECT_TRUE(file_version_in(root, "a/b/x.jsonl").has_value());
  EXPECT_EQ(folder_version_in(root, "a/b/x.jsonl"), std::nullopt);
  EXPECT_EQ(folder_version_in(root, "missing"), std::nullopt);
}

}  // namespace
}  // namespace brovanthe::platform
