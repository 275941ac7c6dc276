/*
 * Checks which paths can be opened for reading and what the opened file reports. The fixture lays
 * out one entry of each kind: a file, a folder, a link to each and a FIFO. Regular files are
 * opened both by full path and by name inside an open folder, and the two ways must agree.
 */
#include "platform/open_for_reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

using test_support::TempDir;

class OpenForReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(temp_.path() / "file.jsonl") << "x";
    std::filesystem::create_directory(temp_.path() / "folder");
    std::filesystem::create_symlink(temp_.path() / "file.jsonl", temp_.path() / "link.jsonl");
    std::filesystem::create_directory_symlink(temp_.path() / "folder", temp_.path() / "linked-folder");
    // Opening a FIFO without O_NONBLOCK would wait here for a writer that never comes.
    ASSERT_EQ(::mkfifo((temp_.path() / "fifo").c_str(), 0600), 0);
  }

  TempDir temp_;
};

TEST_F(OpenForReadingTest, RegularFilesOnly) {
  struct Case {
    const char* name;
    ReadOpening how;
    const char* error;  // none when the open succeeds
  };
  // Links are followed unless the caller says otherwise. With follow_links off, the link itself is
  // refused with the system's ELOOP text, although its target is a regular file.
  const Case cases[] = {
      {"file.jsonl", {}, nullptr},
      {"file.jsonl", {.follow_links = false, .keep_access_time = true}, nullptr},
      {"link.jsonl", {}, nullptr},
      {"link.jsonl", {.follow_links = false}, "Too many levels of symbolic links"},
      {"folder", {}, "not a regular file"},
      {"fifo", {}, "not a regular file"},
      {"absent", {}, "No such file or directory"},
  };
  auto folder = open_folder(temp_.path());
  ASSERT_TRUE(folder.ok());
  for (const auto& c : cases) {
    auto by_path = open_regular_file(temp_.path() / c.name, c.how);
    auto in_folder = open_regular_file_in(*folder, c.name, c.how);
    // Points at the two results rather than copying them, and the address also tells the trace
    // which way was used.
    for (const auto* opened : {&by_path, &in_folder}) {
      SCOPED_TRACE(std::string(c.name) + (opened == &by_path ? " by path" : " in folder"));
      if (c.error == nullptr) {
        EXPECT_TRUE(opened->ok()) << opened->error().chain();
      } else {
        ASSERT_FALSE(opened->ok());
        EXPECT_EQ(opened->error().chain(), c.error);
      }
    }
  }
}

TEST_F(OpenForReadingTest, ReadsFromTheStartAndGivesTheModificationTime) {
  auto path = temp_.path() / "file.jsonl";
  // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
  // modification time. Its uneven nanoseconds would expose a result cut to whole seconds.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  auto file = open_regular_file(path);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->modified.tv_sec, 1'700'000'000);
  EXPECT_EQ(file->modified.tv_nsec, 123'456'789);
  char byte = 0;
  EXPECT_EQ(::read(file->fd.get(), &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
}

// The link leads to a real folder, so only its being a link can make that open fail.
TEST_F(OpenForReadingTest, FoldersAreNotOpenedThroughLinks) {
  EXPECT_TRUE(open_folder(temp_.path() / "folder").ok());
  EXPECT_FALSE(open_folder(temp_.path() / "linked-folder").ok());
  EXPECT_FALSE(open_folder(temp_.path() / "file.jsonl").ok());
}

}  // namespace
}  // namespace brovanthe::platform
