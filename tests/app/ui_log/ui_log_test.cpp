/*
 * Checks the plain text log of the desktop UI: where it lies, how a message becomes a line, when a
 * full log is moved aside, and what happens if it cannot be opened. The tests write through
 * append_ui_log with a path from ui_log_path, and then look at the files in a temporary folder.
 */
#include "app/ui_log/ui_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;

TEST(UiLog, LinesAreAppendedWithTheirTimeInAFolderMadeForThem) {
  test_support::TempDir dir;
  const fs::path log = ui_log_path(dir.path() / "brovanthe");

  append_ui_log(log, "desktop web shell startup");
  append_ui_log(log, "first line\nsecond line");
  append_ui_log(log, "升级失败：网络");

  EXPECT_EQ(log, dir.path() / "brovanthe" / "desktop-ui.log");
  // The brackets hold digits only. A line break inside a message is written as it is, so "second
  // line" has no time of its own.
  const std::regex expected(
      "\\[\\d+\\] desktop web shell startup\n"
      "\\[\\d+\\] first line\nsecond line\n"
      "\\[\\d+\\] 升级失败：网络\n");
  EXPECT_TRUE(std::regex_match(read_file(log), expected)) << read_file(log);
}

TEST(UiLog, WithoutADataFolderTheLogIsInTheWorkingDirectory) {
  test_support::TempDir dir;
  const fs::path previous = fs::current_path();
  // The working directory belongs to the whole process, so it is put back before the checks and
  // before the temporary folder is removed.
  fs::current_path(dir.path());
  append_ui_log(ui_log_path(std::nullopt), "config loaded");
  fs::current_path(previous);
  EXPECT_EQ(test_support::folder_entries(dir.path()), std::vector<std::string>{"desktop-ui.log"});
  EXPECT_NE(read_file(dir.path() / "desktop-ui.log").find("] config loaded\n"), std::string::npos);
}

TEST(UiLog, ALogOf10MiBIsSetAsideAsDotOne) {
  test_support::TempDir dir;
  const fs::path log = ui_log_path(dir.path() / "brovanthe");
  append_ui_log(log, "old");
  // Growing the file reaches exactly 10 MiB without writing that much. The limit itself already
  // counts as full, so the next append moves the file aside and starts a new one.
  fs::resize_file(log, 10 * 1024 * 1024);
  append_ui_log(log, "new");
  EXPECT_EQ(fs::file_size(dir.path() / "brovanthe" / "desktop-ui.log.1"), 10u * 1024 * 1024);
  EXPECT_TRUE(std::regex_match(read_file(log), std::regex("\\[\\d+\\] new\n")));
}

TEST(UiLog, ALogThatCannotBeOpenedIsIgnored) {
  test_support::TempDir dir;
  // A folder in the file's place cannot be opened for appending, even by root.
  fs::create_directories(dir.path() / "brovanthe" / "desktop-ui.log");
  append_ui_log(ui_log_path(dir.path() / "brovanthe"), "lost");
  EXPECT_TRUE(fs::is_directory(dir.path() / "brovanthe" / "desktop-ui.log"));
}

}  // namespace
}  // namespace brovanthe
