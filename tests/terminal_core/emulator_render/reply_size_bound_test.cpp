/*
 * Checks that reply_size_bound is never below the bytes a snapshot line takes once written as JSON
 * together with its plain text. Each sample line is written in both line forms and with its two
 * wrap marks off and on, then the real size is compared with the bound.
 */
#include "terminal_core/emulator_render/reply_size_bound.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "json/compact_json_writer.h"
#include "protocol/terminal_views_json.h"
#include "terminal_core/emulator_model/terminal_palette.h"
#include "test_support/snapshot_cells.h"

namespace brovanthe {
namespace {

// A cell in the default colours.
SnapshotCell plain_cell(std::string text) {
  return SnapshotCell{.text = std::move(text), .fg = kDefaultForeground, .bg = kDefaultBackground};
}

TEST(ReplySizeBoundTest, CoversTheWrittenJsonInEitherForm) {
  // Escaped text, three-digit colours and `false` flags: the longest a cell gets.
  const SnapshotCell loud{.text = "\"\\\x01\x1f", .fg = {255, 255, 255}, .bg = {255, 255, 255}};
  const SnapshotCell loud_letter{.text = "\x01", .fg = {255, 255, 255}, .bg = {255, 255, 255}};
  SnapshotCell wide = plain_cell("\xe4\xb8\xad");
  wide.fg = {255, 255, 255};
  wide.wide = true;
  SnapshotCell struck_wide = wide;
  struck_wide.strikeout = true;
  // A thousand alike cells turn a shortfall of one byte per cell into a thousand, which no fixed
  // allowance for the line would hide.
  const std::vector<SnapshotCell> lines[] = {
      {},
      {plain_cell("a")},
      {loud, loud, plain_cell("\xe4\xb8\xad"), plain_cell("")},
      std::vector<SnapshotCell>(1000, loud_letter),
      std::vector<SnapshotCell>(1000, wide),
      std::vector<SnapshotCell>(1000, struck_wide),
  };
  for (const std::vector<SnapshotCell>& cells : lines) {
    for (const bool marked : {false, true}) {
      SnapshotLine line = line_of_cells(cells);
      line.continues_above = marked;
      line.wraps_early = marked;
      std::string text;
      append_plain_text(line, text);
      std::string written_text;
      CompactJsonWriter text_writer(written_text);
      text_writer.string(text + "\n");
      for (const LineForm form : {LineForm::cells, LineForm::runs}) {
        std::string written;
        CompactJsonWriter writer(written);
        write_json(writer, line, form);
        // The bound takes no form, so one value has to cover both. The 2 taken off is the pair of
        // quotes around the written text.
        EXPECT_GE(reply_size_bound(line), written.size() + 1 + written_text.size() - 2) << written;
      }
    }
  }
}

}  // namespace
}  // namespace brovanthe
