/*
 * Appends lines to the desktop log and checks where the file lands, how lines are stamped, when a
 * full log is set aside and that a failed open goes unnoticed by the caller. The log's place comes
 * from environment variables, so each test sets or unsets them before its first append and keeps
 * them so until its last.
 */
#include "shell/util/ui_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "test_support/folder_contents.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScopedEnv;

TEST(UiLog, LinesAreAppendedWithTheirTimeInAFolderMadeForThem) {
  test_support::TempDir dir;
  ScopedEnv env({{"APPDATA", dir.path().string()}});

  append_ui_log("desktop web shell startup");
  append_ui_log("first line\nsecond line");
  append_ui_log("升级失败：网络");

  const fs::path log = dir.path() / "brovanthe" / "desktop-ui.log";
  EXPECT_EQ(ui_log_path(), log);
  // A message is written as given, so its own newline starts a line without a stamp. regex_match()
  // must cover the whole file, which rules out anything extra.
  const std::regex expected(
      "\\[\\d+\\] desktop web shell startup\n"
      "\\[\\d+\\] first line\nsecond line\n"
      "\\[\\d+\\] 升级失败：网络\n");
  EXPECT_TRUE(std::regex_match(read_file(log), expected)) << read_file(log);
}

TEST(UiLog, WithoutADataFolderTheLogIsInTheWorkingDirectory) {
  test_support::TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  {
    // All three variables are unset, since one left in place could still supply a data folder.
    ScopedEnv env({{"APPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}});
    append_ui_log("config loaded");
  }
  fs::current_path(previous);
  // The log lies directly in the working folder here, without the brovanthe folder it gets under
  // APPDATA.
  EXPECT_EQ(test_support::folder_entries(dir.path()), std::vector<std::string>{"desktop-ui.log"});
  EXPECT_NE(read_file(dir.path() / "desktop-ui.log").find("] config loaded\n"), std::string::npos);
}

TEST(UiLog, ALogOf10MiBIsSetAsideAsDotOne) {
  test_support::TempDir dir;
  ScopedEnv env({{"APPDATA", dir.path().string()}});
  append_ui_log("old");
  // Grows the file to exactly 10485760 bytes without writing them. The next append must set it
  // aside at that size, not only beyond it, and put its line in a new file.
  fs::resize_file(ui_log_path(), 10 * 1024 * 1024);
  append_ui_log("new");
  EXPECT_EQ(fs::file_size(dir.path() / "brovanthe" / "desktop-ui.log.1"), 10u * 1024 * 1024);
  EXPECT_TRUE(std::regex_match(read_file(ui_log_path()), std::regex("\\[\\d+\\] new\n")));
}

TEST(UiLog, ALogThatCannotBeOpenedIsIgnored) {
  test_support::TempDir dir;
  ScopedEnv env({{"APPDATA", dir.path().string()}});
  // A folder in the file's place cannot be opened for appending, even by root.
  fs::create_directories(dir.path() / "brovanthe" / "desktop-ui.log");
  // Must return normally, as an exception would fail the test. The folder still being there shows
  // that it was not replaced by a file.
  append_ui_log("lost");
  EXPECT_TRUE(fs::is_directory(dir.path() / "brovanthe" / "desktop-ui.log"));
}

}  // namespace
}  // namespace brovanthe
