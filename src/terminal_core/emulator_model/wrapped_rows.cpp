/*
 * Finds where a packed logical line breaks into rows at a given width, and decodes one such row
 * into cells. Lines without wide characters are handled by arithmetic on the cell count; the
 * others go through RowLayout, in batches for counting and cell by cell for locating a row.
 */
#include "terminal_core/emulator_model/wrapped_rows.h"

#include <algorithm>

namespace brovanthe {

void lay_out_more(const PackedRunReader& line, std::size_t end, RowLayout& layout) {
  // Cells of normal width are laid out all at once.
  if (!line.has_wide()) {
    // Recounted from cell 0, not continued: without wide cells the layout depends on the count
    // alone.
    layout = RowLayout::of_narrow(end, layout.columns());
    return;
  }
  using compact_line_detail::kTwoBitCells;
  const CellMap& map = line.cell_map();
  for (std::size_t cell = layout.cells(); cell < end;) {
    if (const std::size_t pairs = map.pairs_of(cell, end, kTwoBitCells[1], kTwoBitCells[2]); pairs > 0) {
      layout.add_alike(pairs, 2);
      cell += 2 * pairs;
    } else if (const std::size_t plain = 2 * map.pairs_of(cell, end, kTwoBitCells[0], kTwoBitCells[0]);
               plain > 0) {
      layout.add_alike(plain, 1);
      cell += plain;
    } else {
      // Cells in neither kind of pair, such as an odd narrow one before a wide one, go singly, so
      // the loop always advances.
      layout.add(line.width(cell));
      ++cell;
    }
  }
}

std::size_t wrapped_row_count(const PackedRunReader& line, std::size_t columns) {
  RowLayout layout(columns);
  lay_out_more(line, line.cell_count(), layout);
  return layout.rows();
}

WrappedRow wrapped_row(const PackedRunReader& line, std::size_t columns, std::size_t row) {
  const std::size_t cells = line.cell_count();
  if (!line.has_wide()) {
    // 200 cells at 80 columns: row 2 is cells 160 to 199, and row 3 would be empty.
    const std::size_t first = std::min(row * columns, cells);
    return {first, std::min(first + columns, cells), false};
  }
  WrappedRow found;
  std::size_t index = 0;
  lay_out_rows(
      cells, columns, [&](std::size_t cell) { return line.width(cell); },
      [&](const WrappedRow& laid) {
        found = laid;
        // Each row overwrites the last, and the walk stops once number `row` is stored.
        return index++ < row;
      });
  return found;
}

void read_wrapped_row(const PackedRunReader& line, std::size_t columns, std::size_t row, bool leading_spacer,
                      std::vector<GridCell>& cells) {
  const WrappedRow laid = wrapped_row(line, columns, row);
  cells.resize(columns);
  const std::size_t used = laid.end_cell - laid.first_cell;
  decode_cells(line, laid.first_cell, laid.end_cell, cells.data());
  // The resize keeps old contents, so the cells past the row are cleared here.
  std::fill(cells.begin() + static_cast<std::ptrdiff_t>(used), cells.end(), GridCell{});
  // Three wide characters at 5 columns: the first row holds 4 cells, and column 4 takes the
  // placeholder.
  if ((laid.leading_spacer || leading_spacer) && used < columns)
    cells[used].width = CellWidth::leading_wide_spacer;
  // A wide character kept without its spacer from before wrapping was kept.
  if (cells.back().width == CellWidth::wide) cells.back() = GridCell{};
}

}  // namespace brovanthe
