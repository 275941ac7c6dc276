#include "platform/file_version.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace brovanthe::platform
