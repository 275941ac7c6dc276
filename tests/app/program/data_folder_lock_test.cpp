#include "app/program/data_folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;

// A symbolic link in the lock file's place is not followed: opened with create, the lock file would
// be made wherever the link points. The folder can be written, so running on unlocked would let a
// second instance erase this one's history: the start ends, saying why.
TEST(DataFolderLockTest, ALinkInTheLockFilesPlaceEndsTheStartAndCreatesNothing) {
  struct Case {
    const char* name;
    bool target_exists;
  };
  const Case cases[] = {
      {"a link to a path that does not exist", false},
      {"a link to an existing file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const fs::path folder = dir.path() / "brovanthe";
    fs::create_directories(folder);
    const fs::path lock_file = folder / "brovanthe.lock";
    const fs::path target = dir.path() / "elsewhere";
    if (c.target_exists) std::ofstream(target) << "kept";
    fs::create_symlink(target, lock_file);
    auto locked = lock_data_folder(folder);
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error().chain(), "the data folder " + folder.string() +
                                          " cannot be locked: failed to open lock file " +
                                          lock_file.string() + ": a symbolic link stands in its place");
    const std::vector<std::string> expected = c.target_exists
                                                  ? std::vector<std::string>{"brovanthe", "elsewhere"}
                                                  : std::vector<std::string>{"brovanthe"};
    EXPECT_EQ(test_support::folder_entries(dir.path()), expected);
    if (c.target_exists) {
      EXPECT_EQ(test_support::read_file(target), "kept");
    }
    EXPECT_TRUE(fs::is_symlink(lock_file));
  }
}

// A folder stands in the lock file's place: it is locked all the same, and a second instance is
// refused.
TEST(DataFolderLockTest, AFolderNamedLikeTheLockFileStillLocks) {
  test_support::TempDir dir;
  fs::create_directories(dir.path() / "brovanthe.lock");
  auto first = lock_data_folder(dir.path());
  ASSERT_TRUE(first.ok()) << first.error().chain();
  EXPECT_TRUE(first->has_value());
  auto second = lock_data_folder(dir.path());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message(),
            "the data folder " + dir.path().string() + " is in use by another running instance");
}

// Where nothing can be saved, no instance can erase another's history: the start goes on unlocked.
// A link in the lock file's place is no such folder: the link may lead to a place that can be
// written, or be taken away while the program runs, and a second instance would start beside this
// one. Run by a user without root's rights, for whom the folder is read-only.
TEST(DataFolderLockTest, AFolderThatCannotBeWrittenIsUsedWithoutALockUnlessALinkStandsForIt) {
  enum Outcome { unlocked = 0, refused = 3, locked = 4 };
  struct Case {
    const char* name;
    bool link;
    Outcome outcome;
  };
  const Case cases[] = {
      {"nothing in the lock file's place", false, unlocked},
      {"a link in the lock file's place", true, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const fs::path folder = dir.path() / "read-only";
    fs::create_directories(folder);
    if (c.link) fs::create_symlink(dir.path() / "elsewhere", folder / "brovanthe.lock");
    const auto read_and_enter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.path(), read_and_enter | fs::perms::owner_write);
    fs::permissions(folder, read_and_enter);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
      auto taken = lock_data_folder(folder);
      ::_exit(!taken.ok() ? refused : taken->has_value() ? locked : unlocked);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.outcome);
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(folder / "brovanthe.lock")), c.link);
    EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
    fs::permissions(folder, read_and_enter | fs::perms::owner_write);
  }
}

}  // namespace
}  // namespace brovanthe
