#include <algorithm>
#include <utility>

#include "terminal_core/emulator_model/terminal_screen.h"
#include "terminal_core/emulator_model/wrapped_rows.h"

// TerminalScreen's resize: the rows the height moves between the screen and
// the scrollback, and the main screen's wrapped lines laid out at a new width.

namespace brovanthe {
namespace {

// Drops blank rows from the bottom, below the cursor's row, while there are
// more than `rows`: they make room before any line leaves the top.
void drop_blank_rows_below_cursor(std::vector<ScreenRow>& lines, std::size_t rows, std::size_t cursor_row) {
  while (lines.size() > rows && lines.size() - 1 > cursor_row) {
    const auto& cells = lines.back().cells;
    if (!std::all_of(cells.begin(), cells.end(), is_default_blank)) break;
    lines.pop_back();
  }
}

}  // namespace

void TerminalScreen::resize(std::size_t columns, std::size_t rows) {
  const std::size_t old_columns = columns_;
  // While the alternate screen shows, the main screen's cursor is the saved one.
  SavedCursor& saved = saved_[0];
  CursorPlace main_cursor = alternate_active_ ? CursorPlace{saved.row, saved.column, saved.wrap_pending}
                                              : CursorPlace{cursor_row_, cursor_column_, wrap_pending_};
  std::size_t alternate_cursor_row = alternate_active_ ? cursor_row_ : rows_ - 1;
  resize_rows(main_, rows, main_cursor.row, true);
  resize_rows(alternate_, rows, alternate_cursor_row, false);
  rows_ = rows;
  if (columns != old_columns) {
    rewrap_main(columns, main_cursor);
    cut_alternate(columns);
  }
  columns_ = columns;
  main_cursor.row = std::min(main_cursor.row, rows - 1);
  main_cursor.column = std::min(main_cursor.column, columns - 1);
  if (alternate_active_) {
    saved.row = main_cursor.row;
    saved.column = main_cursor.column;
    saved.wrap_pending = main_cursor.wrap_pending;
    cursor_row_ = std::min(alternate_cursor_row, rows - 1);
    cursor_column_ = std::min(cursor_column_, columns - 1);
    wrap_pending_ = false;
  } else {
    cursor_row_ = main_cursor.row;
    cursor_column_ = main_cursor.column;
    wrap_pending_ = main_cursor.wrap_pending;
  }
  margin_top_ = 0;
  margin_bottom_ = rows - 1;
  tab_stops_.resize(columns, false);
  if (columns > old_columns) reset_tab_stops(old_columns);
  SavedCursor& alternate_saved = saved_[1];
  alternate_saved.row = std::min(alternate_saved.row, rows - 1);
  alternate_saved.column = std::min(alternate_saved.column, columns - 1);
}

ScreenRow TerminalScreen::laid_out_row(std::span<const GridCell> cells, std::size_t columns,
                                       bool leading_spacer, bool wrapped) {
  ScreenRow row{std::vector<GridCell>(columns), 0, columns, wrapped};
  std::copy(cells.begin(), cells.end(), row.cells.begin());
  if (leading_spacer) row.cells[cells.size()].width = CellWidth::leading_wide_spacer;
  touch(row);
  return row;
}

std::vector<ScreenRow> TerminalScreen::take_from_scrollback(std::size_t count) {
  std::vector<ScreenRow> taken;  // bottom up
  ScrollbackStore::PoppedLine line;
  const std::size_t columns = scrollback_.columns();
  std::vector<WrappedRow> laid;
  while (taken.size() < count && scrollback_.pop_line(line)) {
    laid.clear();
    lay_out_rows(
        line.cells.size(), columns, [&](std::size_t cell) { return line.cells[cell].width; },
        [&](const WrappedRow& row) {
          laid.push_back(row);
          return true;
        });
    const std::size_t wanted = count - taken.size();
    const std::size_t kept = laid.size() > wanted ? laid.size() - wanted : 0;
    const std::span<const GridCell> cells(line.cells);
    // The rows not wanted go back as they were, each going on in the next.
    for (std::size_t i = 0; i < kept; ++i) {
      ScreenRow row = laid_out_row(cells.subspan(laid[i].first_cell, laid[i].end_cell - laid[i].first_cell),
                                   columns, laid[i].leading_spacer, true);
      row.generation = line.generation;
      push_to_scrollback(row);
    }
    for (std::size_t i = laid.size(); i-- > kept;) {
      const bool last = i + 1 == laid.size();
      const std::size_t used = laid[i].end_cell - laid[i].first_cell;
      const bool spacer = laid[i].leading_spacer || (last && line.leading_spacer && used < columns);
      taken.push_back(
          laid_out_row(cells.subspan(laid[i].first_cell, used), columns, spacer, !last || line.continues));
    }
  }
  std::reverse(taken.begin(), taken.end());
  return taken;
}

void TerminalScreen::resize_rows(ScreenRows& screen, std::size_t rows, std::size_t& cursor_row,
                                 bool keeps_scrollback) {
  std::vector<ScreenRow> lines = screen.take_rows();
  const std::size_t columns = screen.columns();
  // Shorter: blank rows below the cursor go first, then rows from the top.
  drop_blank_rows_below_cursor(lines, rows, cursor_row);
  const std::size_t excess = lines.size() > rows ? lines.size() - rows : 0;
  for (std::size_t i = 0; i < excess; ++i) {
    if (keeps_scrollback) push_to_scrollback(lines[i]);
  }
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(excess));
  cursor_row -= std::min(cursor_row, excess);
  // Taller: the newest scrollback rows come back above, then blanks below.
  if (keeps_scrollback && lines.size() < rows) {
    std::vector<ScreenRow> taken = take_from_scrollback(rows - lines.size());
    cursor_row += taken.size();
    lines.insert(lines.begin(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
  }
  while (lines.size() < rows) {
    ScreenRow row{std::vector<GridCell>(columns), 0};
    touch(row);
    lines.push_back(std::move(row));
  }
  screen.assign(std::move(lines), columns);
}

void TerminalScreen::rewrap_main(std::size_t columns, CursorPlace& cursor) {
  // The screen's logical lines, the scrollback's open one going on in the top row.
  std::vector<std::vector<GridCell>> lines;
  ScrollbackStore::PoppedLine open;
  std::vector<ScreenRow> old_rows = main_.take_rows();
  if (scrollback_.newest_continues() && scrollback_.pop_line(open)) {
    if (open.leading_spacer && old_rows[0].cells[0].width != CellWidth::wide) {
      open.cells.emplace_back().width = CellWidth::leading_wide_spacer;
    }
    lines.push_back(std::move(open.cells));
  }
  bool line_open = !lines.empty();
  std::size_t cursor_line = 0;
  std::size_t cursor_offset = 0;
  for (std::size_t index = 0; index < old_rows.size(); ++index) {
    const ScreenRow& row = old_rows[index];
    std::size_t end = row.cells.size();
    if (row.wrapped) {
      // A wide character's placeholder is laid out again where it is needed.
      const bool wide_follows =
          index + 1 < old_rows.size() && old_rows[index + 1].cells[0].width == CellWidth::wide;
      if (end > 0 && row.cells[end - 1].width == CellWidth::leading_wide_spacer && wide_follows) --end;
    } else {
      end = std::min(end, row.blank_from);
      while (end > 0 && is_default_blank(row.cells[end - 1])) --end;
    }
    // An empty row ending a wrapped line stays a row, as the scrollback keeps it.
    if (!line_open || (end == 0 && !row.wrapped)) lines.emplace_back();
    std::vector<GridCell>& line = lines.back();
    if (index == cursor.row) {
      cursor_line = lines.size() - 1;
      cursor_offset = line.size() + cursor.column + (cursor.wrap_pending ? 1 : 0);
    }
    line.insert(line.end(), row.cells.begin(), row.cells.begin() + static_cast<std::ptrdiff_t>(end));
    line_open = row.wrapped;
  }

  // Laid out at the new width; the cursor goes to the row that holds its cell.
  std::vector<ScreenRow> rows;
  std::size_t cursor_row = 0;
  CursorPlace placed;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::vector<GridCell>& line = lines[index];
    lay_out_rows(
        line.size(), columns, [&](std::size_t cell) { return line[cell].width; },
        [&](const WrappedRow& laid) {
          rows.push_back(
              laid_out_row(std::span(line).subspan(laid.first_cell, laid.end_cell - laid.first_cell), columns,
                           laid.leading_spacer, laid.end_cell < line.size()));
          if (index == cursor_line && cursor_offset >= laid.first_cell &&
              (cursor_offset < laid.end_cell || laid.end_cell == line.size())) {
            const std::size_t column = cursor_offset - laid.first_cell;
            cursor_row = rows.size() - 1;
            placed.column = std::min(column, columns - 1);
            // Just past a full row, the next character wraps.
            placed.wrap_pending = column == columns;
          }
          return true;
        });
  }

  // Lines grown by the narrower width take the blank rows below the cursor
  // first, so a screen not yet full keeps its first line; past those, the
  // bottom row stays at the bottom, rows above the screen going to the
  // scrollback. A screen left short takes its newest rows back.
  scrollback_.set_columns(columns);
  const std::size_t height = old_rows.size();
  drop_blank_rows_below_cursor(rows, height, cursor_row);
  if (rows.size() > height) {
    const std::size_t excess = rows.size() - height;
    for (std::size_t i = 0; i < excess; ++i) push_to_scrollback(rows[i]);
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(excess));
    cursor_row = cursor_row >= excess ? cursor_row - excess : 0;
  } else if (rows.size() < height) {
    std::vector<ScreenRow> taken = take_from_scrollback(height - rows.size());
    cursor_row += taken.size();
    rows.insert(rows.begin(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    while (rows.size() < height) rows.push_back(laid_out_row({}, columns, false, false));
  }
  main_.assign(std::move(rows), columns);
  cursor = CursorPlace{cursor_row, placed.column, placed.wrap_pending};
}

void TerminalScreen::cut_alternate(std::size_t columns) {
  std::vector<ScreenRow> rows = alternate_.take_rows();
  for (ScreenRow& row : rows) {
    row.cells.resize(columns);
    blank_cut_wide_character(row.cells);
    row.blank_from = std::min(row.blank_from, columns);
    row.wrapped = false;
    touch(row);
  }
  alternate_.assign(std::move(rows), columns);
}

}  // namespace brovanthe
