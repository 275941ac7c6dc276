/*
 * Checks how append_log_line keeps a log within a size limit by moving the full file to a ".1"
 * name and starting afresh. Sizes are counted in whole lines, so each test can tell exactly which
 * append causes the move.
 */
#include "platform/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;

// "[{seconds}] " is 13 bytes until 2286: each line here is 13 + 4 + 1 = 18 bytes.
constexpr std::uintmax_t kLine = 18;

TEST(LogFile, AFullLogIsSetAsideOnceAndANewOneStarted) {
  test_support::TempDir dir;
  // Nothing here creates the logs folder, so the first append has to.
  const fs::path log = dir.path() / "logs" / "x.log";
  const fs::path set_aside = dir.path() / "logs" / "x.log.1";
  const std::uintmax_t limit = 3 * kLine;
  for (const char* message : {"aaaa", "bbbb", "cccc"}) append_log_line(log, message, limit);
  EXPECT_FALSE(fs::exists(set_aside)) << "a log at its limit exactly is kept";
  EXPECT_EQ(fs::file_size(log), 3 * kLine);

  // The log holds 54 bytes, exactly the limit; 18 more would make 72, so the old file moves aside
  // before this line is written.
  append_log_line(log, "dddd", limit);
  EXPECT_TRUE(std::regex_match(read_file(set_aside), std::regex(R"((\[\d+\] (aaaa|bbbb|cccc)\n){3})")))
      << read_file(set_aside);
  EXPECT_TRUE(std::regex_match(read_file(log), std::regex(R"(\[\d+\] dddd\n)"))) << read_file(log);

  // After "dddd" the log holds 18 bytes; "eeee" and "ffff" bring it to 54, and "gggg" forces the
  // second move.
  for (const char* message : {"eeee", "ffff", "gggg"}) append_log_line(log, message, limit);
  EXPECT_NE(read_file(set_aside).find("] dddd\n"), std::string::npos) << "the older .1 is replaced";
  EXPECT_EQ(read_file(set_aside).find("aaaa"), std::string::npos);
  EXPECT_TRUE(std::regex_match(read_file(log), std::regex(R"(\[\d+\] gggg\n)"))) << read_file(log);
  EXPECT_EQ(test_support::folder_entries(dir.path() / "logs"),
            (std::vector<std::string>{"x.log", "x.log.1"}));
}

TEST(LogFile, ALineLongerThanTheLimitStillGoesIntoAFileOfItsOwn) {
  test_support::TempDir dir;
  const fs::path log = dir.path() / "x.log";
  // The line takes 114 bytes against a limit of 50, yet it is written whole; the next one moves it
  // aside.
  append_log_line(log, std::string(100, 'a'), 50);
  append_log_line(log, std::string(100, 'b'), 50);
  EXPECT_EQ(read_file(log).find('a'), std::string::npos);
  EXPECT_NE(read_file(fs::path(log.string() + ".1")).find(std::string(100, 'a')), std::string::npos);
}

}  // namespace
}  // namespace brovanthe::platform
