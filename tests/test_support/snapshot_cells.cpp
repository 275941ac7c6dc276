/*
 * Converts between lines stored as styled runs and plain lists of cells, one per column, that
 * tests can write and compare.
 */
#include "test_support/snapshot_cells.h"

#include <string_view>

#include "protocol/snapshot_line_builder.h"
#include "protocol/snapshot_line_cells.h"

namespace brovanthe {
namespace {

SnapshotCell cell_of(std::string_view text, const SnapshotStyle& style, bool wide) {
  return SnapshotCell{.text = std::string(text),
                      .fg = style.fg,
                      .bg = style.bg,
                      .bold = style.bold,
                      .italic = style.italic,
                      .underlined = style.underlined,
                      .wide = wide,
                      .strikeout = style.strikeout};
}

}  // namespace

std::vector<SnapshotCell> line_cells(const SnapshotLine& line) {
  std::vector<SnapshotCell> cells;
  for_each_cell(line, [&cells](std::string_view text, const SnapshotStyle& style, bool wide) {
    // The cell takes its own copy of the text, which arrives only as a view.
    cells.push_back(cell_of(text, style, wide));
  });
  return cells;
}

SnapshotLine line_of_cells(std::span<const SnapshotCell> cells) {
  SnapshotLine line;
  SnapshotLineBuilder builder(line);
  // A wide cell skips its right half: with a wide cell at 0, the next one read is 2. A wide cell
  // at the very end steps past the size, which ends the loop.
  for (std::size_t i = 0; i < cells.size(); i += cells[i].wide ? 2 : 1) {
    const SnapshotCell& cell = cells[i];
    builder.set_style(SnapshotStyle{.fg = cell.fg,
                                    .bg = cell.bg,
                                    .bold = cell.bold,
                                    .italic = cell.italic,
                                    .underlined = cell.underlined,
                                    .strikeout = cell.strikeout});
    builder.add(cell.text, cell.wide);
  }
  // The builder writes into the line by reference, so it must finish before the line is returned.
  builder.finish();
  return line;
}

}  // namespace brovanthe
