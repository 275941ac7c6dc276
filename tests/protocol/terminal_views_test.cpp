/*
 * Compares whole snapshots to pin down plain_text_copy, whose expected result is the source with
 * its lines cleared and, where the source has no plain_text, with text folded from the cells.
 */
#include "protocol/terminal_views.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support/snapshot_cells.h"

namespace brovanthe {
namespace {

SnapshotLine continuing(SnapshotLine line) {
  line.continues_above = true;
  return line;
}

// A snapshot with every field set to a value other than its default.
TerminalSnapshot every_field_set() {
  // A field left at its default would compare equal even if the copy dropped it, so a new field
  // needs a value here too.
  return TerminalSnapshot{
      .id = *SessionId::parse("67e55044-10b1-426f-9247-bb680e5fe0c8"),
      .title = "codex",
      .target = TerminalTarget::Codex,
      .cwd = "/work",
      .command = "codex --resume",
      .columns = 120,
      .rows = 30,
      .line_offset = 7,
      .total_lines = 40,
      .lines = {line_of_cells(std::vector<SnapshotCell>{{"a"}, {""}, {"b "}}), SnapshotLine{},
                continuing(line_of_cells(std::vector<SnapshotCell>{{"c"}}))},
      .plain_text = "window text",
      .cursor = {1, 2, true},
      .connected = true,
      .alternate_screen = true,
      .input_modes = {.application_cursor_keys = true,
                      .application_keypad = true,
                      .mouse_reports = 1003,
                      .mouse_sgr = true}};
}

TEST(PlainTextCopyTest, KeepsEveryFieldButTheLines) {
  const TerminalSnapshot full = every_field_set();
  TerminalSnapshot expected = full;
  expected.lines.clear();
  EXPECT_EQ(plain_text_copy(full), expected);
}

TEST(PlainTextCopyTest, FoldsTheCellsIntoTheTextOnlyWhenTheRenderHadNone) {
  // Cells "a", "" and "b " fold to "a b " with the trailing blank kept, the line without cells
  // becomes an empty row, and "c" starts a new row although its line has continues_above set.
  TerminalSnapshot without_text = every_field_set();
  without_text.plain_text.clear();
  TerminalSnapshot expected = without_text;
  expected.lines.clear();
  // A cell of no code points shows as a blank.
  expected.plain_text = "a b \n\nc";
  EXPECT_EQ(plain_text_copy(without_text), expected);
}

}  // namespace
}  // namespace brovanthe
