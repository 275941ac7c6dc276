/*
 * Writes through write_file_atomically into a new temporary folder and then looks at the disk
 * itself: the contents, the permission bits, stray files, and the error when the target's folder
 * is absent.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

mode_t permissions_of(const std::filesystem::path& path) {
  // Zeroed first, so that a failed stat, which doesn't end the helper, yields 0 and not a random
  // mode.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

TEST(WriteFileAtomically, ReplacesContentsAndLeavesNoTemporaryFile) {
  test_support::TempDir dir;
  auto path = dir.path() / "state.toml";
  ASSERT_TRUE(write_file_atomically(path, "first").ok());
  ASSERT_TRUE(write_file_atomically(path, "second").ok());
  EXPECT_EQ(read_file(path), "second");
  // One entry is state.toml itself; a temporary file left beside it by either write would make
  // this 2 or more.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteFileAtomically, SecretFilesAreOwnerOnlyEvenWhenReplacingAnOpenFile) {
  test_support::TempDir dir;
  auto path = dir.path() / "identity.json";
  ASSERT_TRUE(write_file_atomically(path, "public").ok());
  ::chmod(path.c_str(), 0644);
  // The file already stands there as 0644, so 0600 afterwards shows that a secret write doesn't
  // take over the permissions of the file it replaces.
  ASSERT_TRUE(write_file_atomically(path, "{\"token\":\"t\"}", FileAccess::secret).ok());
  EXPECT_EQ(permissions_of(path), 0600u);
  EXPECT_EQ(read_file(path), "{\"token\":\"t\"}");
}

TEST(WriteFileAtomically, MissingFolderIsAnErrorNamingThePath) {
  test_support::TempDir dir;
  auto path = dir.path() / "missing" / "file.txt";
  auto result = write_file_atomically(path, "x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "failed to write " + path.string() + ": No such file or directory");
}

}  // namespace
}  // namespace brovanthe::platform
