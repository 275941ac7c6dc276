/*
 * Checks the helpers that turn snapshot lines into plain text, make blank lines and bound the size
 * of a written line. The bound is compared with real JSON output, the other two with expected
 * values.
 */
#include "terminal_core/emulator_render/snapshot_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "json/compact_json_writer.h"
#include "protocol/terminal_views_json.h"
#include "terminal_core/emulator_model/terminal_palette.h"

namespace brovanthe {
namespace {

// A cell in the default colours.
SnapshotCell cell(std::string text) {
  return SnapshotCell{.text = std::move(text), .fg = kDefaultForeground, .bg = kDefaultBackground};
}

TEST(ReplySizeBoundTest, CoversTheWrittenJson) {
  // Escaped text, three-digit colours and `false` flags: the longest a cell gets.
  const SnapshotCell loud{.text = "\"\\\x01\x1f", .fg = {255, 255, 255}, .bg = {255, 255, 255}};
  // Keeps the escaped text of loud, whose four bytes grow to sixteen in JSON: two each for the
  // quote and the backslash, six each for the control characters.
  SnapshotCell wide = loud;
  wide.wide = true;
  SnapshotCell struck_wide = wide;
  struck_wide.strikeout = true;
  const SnapshotLine lines[] = {
      {},
      {{cell("a")}},
      {{loud, loud, cell("\xe4\xb8\xad"), cell("")}},
      {std::vector<SnapshotCell>(1000, loud)},
      {std::vector<SnapshotCell>(1000, wide), true},
      {std::vector<SnapshotCell>(1000, struck_wide), true},
  };
  for (const SnapshotLine& line : lines) {
    std::string written;
    CompactJsonWriter writer(written);
    write_json(writer, line);
    // The bound is given this text as well as the line, so it has to be the same text that is
    // written below.
    const std::string text = row_plain_text(line);
    std::string written_text;
    CompactJsonWriter text_writer(written_text);
    text_writer.string(text + "\n");
    EXPECT_GE(reply_size_bound(line, text), written.size() + 1 + written_text.size() - 2) << written;
  }
}

TEST(RowPlainTextTest, SkipsTheCellAfterAWideCharacter) {
  SnapshotCell wide = cell("\u4e2d");
  wide.wide = true;
  // The z sits where the right half of the wide character belongs and is skipped, while the cell
  // without text further on still reads as a space.
  const SnapshotLine line{{wide, cell("z"), SnapshotCell{}, cell("y")}};
  EXPECT_EQ(row_plain_text(line), "\u4e2d y");
}

TEST(BlankSnapshotLinesTest, AreDefaultBlanks) {
  const std::vector<SnapshotLine> lines = blank_snapshot_lines(2, 3);
  // Stops the test on a wrong count, since lines[1] below would otherwise read past the end.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].cells, std::vector<SnapshotCell>(3, cell(" ")));
}

}  // namespace
}  // namespace brovanthe
