/*
 * Checks that write_new_file puts contents under the first free name a callback offers and never
 * replaces an existing file. The callback turns an attempt number into a name. Each test also
 * lists the whole folder afterwards, so a leftover temporary file would show up as an extra entry.
 */
#include "platform/new_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

namespace fs = std::filesystem;
using test_support::folder_entries;
using test_support::read_file;

// Attempts count from 0, so the first name offered is "note-0".
std::string numbered(unsigned attempt) { return "note-" + std::to_string(attempt); }

class NewFileWriterTest : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& contents) {
    std::ofstream(folder_.path() / name, std::ios::binary) << contents;
  }

  test_support::TempDir folder_;
};

TEST_F(NewFileWriterTest, TakesTheFirstFreeNameAndLeavesTakenOnesAlone) {
  put("note-0", "first");
  put("note-1", "second");

  // Attempts 0 and 1 meet taken names, so attempt 2 gives "note-2".
  const auto written = write_new_file(folder_.path(), numbered, "third");

  ASSERT_TRUE(written) << written.error().chain();
  EXPECT_EQ(*written, folder_.path() / "note-2");
  EXPECT_EQ(read_file(*written), "third");
  EXPECT_EQ(read_file(folder_.path() / "note-0"), "first");
  EXPECT_EQ(read_file(folder_.path() / "note-1"), "second");
  EXPECT_EQ(folder_entries(folder_.path()), (std::vector<std::string>{"note-0", "note-1", "note-2"}))
      << "no temporary file stays";
}

TEST_F(NewFileWriterTest, GivesUpOnANameThatStaysTakenWithoutReplacingIt) {
  put("taken", "kept");

  // This callback ignores the attempt number, so trying again can never help; the call must still
  // come to an end and report the name as taken.
  const auto written = write_new_file(
      folder_.path(), [](unsigned) { return "taken"; }, "lost");

  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().chain(),
            "failed to write " + (folder_.path() / "taken").string() + ": File exists");
  EXPECT_EQ(read_file(folder_.path() / "taken"), "kept");
  EXPECT_EQ(folder_entries(folder_.path()), std::vector<std::string>{"taken"}) << "no temporary file stays";
}

TEST_F(NewFileWriterTest, NamesTheIntendedFileWhenTheFolderIsMissing) {
  const fs::path missing = folder_.path() / "missing";

  const auto written = write_new_file(missing, numbered, "x");

  ASSERT_FALSE(written);
  // The error names the file the caller wanted, not a temporary one, and it is the first name: a
  // missing folder is no reason to try the next.
  EXPECT_EQ(written.error().message(),
            "failed to write " + (missing / "note-0").string() + ": No such file or directory");
  EXPECT_TRUE(folder_entries(folder_.path()).empty());
}

}  // namespace
}  // namespace brovanthe::platform
