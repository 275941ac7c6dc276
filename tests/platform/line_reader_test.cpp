/*
 * Checks how LineReader splits a file into lines and which paths it agrees to open. The table
 * cases go through all_lines(), which writes the bytes to a fresh file, reads until no line is
 * left and returns what came out.
 */
#include "platform/line_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

using test_support::TempDir;

std::vector<std::string> all_lines(const std::string& content) {
  TempDir temp;
  auto file = temp.path() / "lines.jsonl";
  std::ofstream(file, std::ios::binary) << content;
  auto reader = LineReader::open(file);
  EXPECT_TRUE(reader.has_value());
  std::vector<std::string> lines;
  while (auto line = reader->next_line()) lines.push_back(*line);
  EXPECT_EQ(reader->next_line(), std::nullopt) << "stays finished";
  return lines;
}

TEST(LineReaderTest, Lines) {
  std::string long_line(20000, 'x');
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  // A newline ends a line and does not start another, so "a\nb\r\nc\n" gives three lines, not
  // four. A CR is dropped only directly before an LF. The bad byte in "b\xFF" costs that whole
  // line and the valid "c" after it.
  const Case cases[] = {
      {"LF and CRLF endings", "a\nb\r\nc\n", {"a", "b", "c"}},
      {"last line without newline", "a\nb", {"a", "b"}},
      {"empty lines kept", "\n\r\nx\n", {"", "", "x"}},
      {"lone CR at the end stays", "a\r", {"a\r"}},
      {"lines longer than the buffer", long_line + "\n" + long_line, {long_line, long_line}},
      {"invalid UTF-8 ends the file", "a\nb\xFF\nc\n", {"a"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(all_lines(c.content), c.lines) << c.name;
}

TEST(LineReaderTest, OnlyRegularFilesOpen) {
  TempDir temp;
  EXPECT_FALSE(LineReader::open(temp.path() / "absent.jsonl").has_value()) << "missing";
  EXPECT_FALSE(LineReader::open(temp.path()).has_value()) << "folder";
  // A FIFO with no writer would block an ordinary open for good.
  const auto fifo = temp.path() / "history.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(LineReader::open(fifo).has_value()) << "FIFO";
}

}  // namespace
}  // namespace brovanthe::platform
