/*
 * Builds a small tree with near misses around two files that match, lists it by extension and
 * compares the relative paths found. It also separates a root that is absent from one that exists
 * but is a link, and compares file_stem with the standard library.
 */
#include "platform/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

using test_support::TempDir;

TEST(FolderWalkTest, ListsPlainFilesWithTheExtensionWithoutFollowingLinks) {
  TempDir temp;
  auto root = temp.path() / "store";
  auto touch = [](const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  };
  touch(root / "a.jsonl");
  // Neither this nor the next two match: another extension, other letter case, and a name that is
  // all extension, which counts as having none.
  touch(root / "b.json");
  touch(root / "c.JSONL");
  touch(root / ".jsonl");
  touch(root / "deep" / "er" / "d.jsonl");
  touch(temp.path() / "outside" / "e.jsonl");
  // The folder's name matches, and both links lead to a file that would match, yet none of the
  // three may be listed.
  std::filesystem::create_directory(root / "a-folder.jsonl");
  std::filesystem::create_directory_symlink(temp.path() / "outside", root / "linked");
  std::filesystem::create_symlink(temp.path() / "outside" / "e.jsonl", root / "link.jsonl");

  auto folders = list_files_below(root, ".jsonl");
  ASSERT_TRUE(folders.has_value());
  std::vector<std::string> found;
  for (const auto& folder : *folders) {
    for (const auto& name : folder.file_names) found.push_back((folder.path / name).lexically_relative(root));
  }
  // The system lists folder entries in no fixed order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"a.jsonl", "deep/er/d.jsonl"}));

  EXPECT_FALSE(list_files_below(temp.path() / "absent", ".jsonl").has_value());
  auto through_link = list_files_below(root / "linked", ".jsonl");
  ASSERT_TRUE(through_link.has_value()) << "a linked root exists";
  EXPECT_TRUE(through_link->empty()) << "but is not followed";
}

TEST(FolderWalkTest, FileStemMatchesTheStandardLibrary) {
  // The odd names are the point: a leading dot starts no extension, so ".jsonl" is its own stem,
  // "trailing." gives "trailing", and ".." and "." stay whole.
  for (const char* name :
       {"a.jsonl", "a.b.json", "plain", ".jsonl", ".hidden.json", "trailing.", "..", "."}) {
    EXPECT_EQ(file_stem(name), std::filesystem::path(name).stem().string()) << name;
  }
}

}  // namespace
}  // namespace brovanthe::platform
