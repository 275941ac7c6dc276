/*
 * Implements printing, cursor movement, editing and scrolling on a grid of cells. Printed text is
 * mapped through the active character set, measured, written as cells, and then moves the cursor;
 * filling a row only records a pending wrap, which the next character carries out and which may
 * scroll a row into the scrollback. Methods that change cells also maintain two things per row: a
 * fresh generation stamp, and blank_from, the column from which all cells are known to be default
 * blanks. Clearing and scrollback trimming rely on that bound, so it may be too high but never too
 * low.
 */
#include "terminal_core/emulator_model/terminal_screen.h"

#include <algorithm>
#include <array>

#include "terminal_core/emulator_model/code_point_width.h"

namespace brovanthe {
namespace {

constexpr std::size_t kTabWidth = 8;

// The DEC special graphics set, for 0x60–0x7E.
constexpr std::array<char32_t, 31> kLineDrawing{
    U'◆', U'▒', U'␉', U'␌', U'␍', U'␊', U'°', U'±', U'␤', U'␋', U'┘', U'┐', U'┌', U'└', U'┼', U'⎺',
    U'⎻', U'─', U'⎼', U'⎽', U'├', U'┤', U'┴', U'┬', U'│', U'≤', U'≥', U'π', U'≠', U'£', U'·'};

bool is_spacer(const GridCell& cell) { return cell.width == CellWidth::wide_spacer; }

// A space in the cell's own colours.
void make_space(GridCell& cell) {
  cell.width = CellWidth::normal;
  cell.chars[0] = U' ';
  cell.char_count = 1;
}

}  // namespace

// Both sizes must be at least 1: the last row and the last column are computed by subtracting 1
// from unsigned values.
TerminalScreen::TerminalScreen(std::size_t columns, std::size_t rows, std::size_t scrollback_limit)
    : columns_(columns),
      rows_(rows),
      main_(columns, rows),
      alternate_(columns, rows),
      scrollback_(scrollback_limit, columns),
      margin_bottom_(rows - 1) {
  reset_tab_stops(0);
  // Stamps start at 1 and are never shared: main row 0 gets 1, alternate row 0 gets 2, main row 1
  // gets 3.
  for (std::size_t row = 0; row < rows; ++row) {
    touch(main_[row]);
    touch(alternate_[row]);
  }
}

GridCursor TerminalScreen::cursor() const {
  std::size_t column = cursor_column_;
  const ScreenRow& row = screen()[cursor_row_];
  // A cursor on the right half of a wide character is shown on its left half; the stored column
  // does not change.
  if (column > 0 && is_spacer(row.cells[column])) --column;
  return GridCursor{static_cast<std::int64_t>(cursor_row_), column, !cursor_visible_};
}

// With origin mode on and the top margin at 5, cursor row 7 is reported as 7 - 5 + 1 = 3.
std::size_t TerminalScreen::reported_row() const {
  return cursor_row_ - (origin_mode_ ? margin_top_ : 0) + 1;
}

// Only the background comes from the pen; an erased cell takes neither its foreground nor its
// attributes.
GridCell TerminalScreen::blank() const {
  GridCell cell;
  cell.bg = pen_.bg;
  return cell;
}

void TerminalScreen::clear_row(ScreenRow& row) {
  if (blank_is_default()) {
    // Cells from blank_from on are default blanks already, so a row of 80 with blank_from 10 needs
    // only ten cells reset.
    std::fill_n(row.cells.begin(), row.blank_from, GridCell{});
    row.blank_from = 0;
  } else {
    std::fill(row.cells.begin(), row.cells.end(), blank());
    // With a coloured background no cell is a default blank any more, so the bound moves to the
    // end of the row.
    row.blank_from = columns_;
  }
  row.wrapped = false;
  touch(row);
}

void TerminalScreen::clear_cells(ScreenRow& row, std::size_t from, std::size_t to) {
  to = std::min(to, columns_);
  if (from >= to) return;
  // This must run before the fill, which would wipe the widths that show where a wide character is
  // cut.
  split_wide_edges(row, from, to);
  std::fill(row.cells.begin() + from, row.cells.begin() + to, blank());
  if (!blank_is_default()) {
    mark_written(row, to);
  } else if (to >= row.blank_from) {
    // The bound drops only when the erased range reaches it: with blank_from 30, erasing 10–39
    // lowers it to 10, while erasing 10–19 leaves it at 30.
    row.blank_from = std::min(row.blank_from, from);
  }
  touch(row);
}

// Only the halves outside the range are blanked; the caller must overwrite those inside. With a
// wide character at 4 and its spacer at 5, changing 5–7 turns cell 4 into a space. A range
// touching either end of the row has no outside half there.
void TerminalScreen::split_wide_edges(ScreenRow& row, std::size_t from, std::size_t to) {
  std::vector<GridCell>& cells = row.cells;
  if (from > 0 && from < columns_ && is_spacer(cells[from])) make_space(cells[from - 1]);
  if (to > 0 && to < columns_ && cells[to - 1].width == CellWidth::wide) make_space(cells[to]);
}

// The pen and its ready-made cell must change together, since erasing reads pen_ and printing
// copies pen_cell_. Assigning pen_ directly would leave printing in the old look.
void TerminalScreen::set_pen(const Pen& pen) {
  pen_ = pen;
  pen_cell_ = GridCell{};
  pen_cell_.fg = pen.fg;
  pen_cell_.bg = pen.bg;
  pen_cell_.attributes = pen.attributes;
}

void TerminalScreen::designate_charset(int set, bool line_drawing) { line_drawing_[set & 1] = line_drawing; }

void TerminalScreen::wrap_to_next_line() {
  wrap_pending_ = false;
  cursor_column_ = 0;
  // The flag is set before the cursor moves on, and before a scroll can push this row into the
  // scrollback, where it keeps the trailing spaces and marks the line as continued.
  cursor_row().wrapped = true;
  advance_line();
}

// The fast path for text in which every byte is one column wide. The run must not be empty, as its
// last character is read before the loop consumes it.
void TerminalScreen::print_ascii(std::string_view run) {
  if (line_drawing_[active_set_] || insert_mode_) {
    for (char c : run) print(static_cast<unsigned char>(c));
    return;
  }
  const auto last = static_cast<unsigned char>(run.back());
  // A copy: the cells written below could otherwise be the pen, for all the compiler knows.
  const GridCell pen = pen_cell_;
  ScreenRow* row = &cursor_row();
  touch(*row);
  // A row's stretch at a time: the characters up to its end, then the wrap.
  while (!run.empty()) {
    if (wrap_pending_) {
      wrap_to_next_line();
      row = &cursor_row();
      touch(*row);
    }
    // At least 1, because the cursor never stands past the last column. From column 75 of 80, a
    // run of 12 writes 5 characters, wraps, then writes 7. With auto-wrap off, the remaining
    // characters overwrite the last column one by one.
    const std::size_t count = std::min(run.size(), columns_ - cursor_column_);
    GridCell* const cells = row->cells.data() + cursor_column_;
    for (std::size_t i = 0; i < count; ++i) {
      if (cells[i].width != CellWidth::normal)
        split_wide_edges(*row, cursor_column_ + i, cursor_column_ + i + 1);
      cells[i] = pen;
      cells[i].chars[0] = static_cast<unsigned char>(run[i]);
    }
    written_up_to(*row, cursor_column_ + count);
    run.remove_prefix(count);
  }
  last_character_ = last;
  last_width_ = 1;
}

void TerminalScreen::print(char32_t code_point) {
  // Mapping comes before measuring, so the width is that of the glyph shown: 'q' (0x71) selects
  // entry 17, '─'.
  if (code_point >= 0x60 && code_point <= 0x7E && line_drawing_[active_set_]) {
    code_point = kLineDrawing[code_point - 0x60];
  }
  const int width = code_point_width(code_point);
  if (width == 0) {
    combine(code_point);
    return;
  }
  put_cell(code_point, width);
}

void TerminalScreen::print(std::u32string_view code_points) {
  if (line_drawing_[active_set_] || insert_mode_) {
    for (char32_t code_point : code_points) print(code_point);
    return;
  }
  // A copy: the cells written below could otherwise be the pen, for all the compiler knows.
  const GridCell pen = pen_cell_;
  // A row's stretch at a time: the characters that fit, each beside the last.
  // One that wraps (or joins the character before the wrap, a combining
  // mark), or is too wide for the room left, goes the one-at-a-time way.
  while (!code_points.empty()) {
    if (wrap_pending_) {
      print(code_points.front());
      code_points.remove_prefix(1);
      continue;
    }
    ScreenRow& row = cursor_row();
    touch(row);
    std::size_t column = cursor_column_;
    std::size_t done = 0;
    for (; done < code_points.size(); ++done) {
      const char32_t code_point = code_points[done];
      const int width = code_point_width(code_point);
      const auto cell_count = static_cast<std::size_t>(width);
      // Both cases leave the character unconsumed for the single-character call below, which
      // combines it, wraps or places a placeholder.
      if (width == 0 || column + cell_count > columns_) break;
      write_character(row, column, code_point, cell_count, pen);
      column += cell_count;
      last_character_ = code_point;
      last_width_ = width;
    }
    // The cursor must be stored before that call, which works from cursor_column_ and not from the
    // local column.
    if (done > 0) written_up_to(row, column);
    if (done < code_points.size()) print(code_points[done++]);
    code_points.remove_prefix(done);
  }
}

// Inline: it runs for every character printed, where a call cost wide text 8%.
inline void TerminalScreen::write_character(ScreenRow& row, std::size_t column, char32_t code_point,
                                            std::size_t cell_count, const GridCell& pen) {
  GridCell* const cells = row.cells.data();
  // Most cells written over hold no wide character to cut.
  if (is_spacer(cells[column]) || cells[column + cell_count - 1].width == CellWidth::wide)
    split_wide_edges(row, column, column + cell_count);
  cells[column] = pen;
  cells[column].chars[0] = code_point;
  if (cell_count == 2) {
    cells[column].width = CellWidth::wide;
    // The spacer is a full copy of the pen's cell, so both halves show the same background.
    cells[column + 1] = pen;
    cells[column + 1].width = CellWidth::wide_spacer;
  }
}

inline void TerminalScreen::written_up_to(ScreenRow& row, std::size_t end) {
  mark_written(row, end);
  if (end < columns_) {
    cursor_column_ = end;
  } else {
    cursor_column_ = columns_ - 1;
    // The wrap waits for the next character, so a row filled exactly and then ended by a line feed
    // leaves no empty row behind. Without auto-wrap, the next character overwrites the last
    // column.
    wrap_pending_ = autowrap_;
  }
}

void TerminalScreen::put_cell(char32_t code_point, int width) {
  // The pending wrap goes first, because the room check below must see the column where the
  // character will really land.
  if (wrap_pending_) wrap_to_next_line();
  if (width == 2 && cursor_column_ + 1 >= columns_) {
    // No room for both halves: with auto-wrap the last column keeps a
    // placeholder and the character goes to the next line; without, it is dropped.
    if (!autowrap_ || columns_ < 2) return;
    ScreenRow& row = cursor_row();
    split_wide_edges(row, cursor_column_, cursor_column_ + 1);
    // At column 79 of 80, a wide character leaves this placeholder in 79 and takes columns 0 and 1
    // of the next row.
    row.cells[cursor_column_] = blank();
    row.cells[cursor_column_].width = CellWidth::leading_wide_spacer;
    mark_written(row, cursor_column_ + 1);
    touch(row);
    wrap_to_next_line();
  }
  // Fetched only now, since either wrap above may have moved the cursor to another row.
  ScreenRow& row = cursor_row();
  const auto cell_count = static_cast<std::size_t>(width);
  if (insert_mode_) insert_characters(cell_count);
  write_character(row, cursor_column_, code_point, cell_count, pen_cell_);
  touch(row);
  written_up_to(row, cursor_column_ + cell_count);
  last_character_ = code_point;
  last_width_ = width;
}

void TerminalScreen::combine(char32_t code_point) {
  // The mark joins the character the cursor passed last.
  ScreenRow& row = cursor_row();
  std::size_t column = cursor_column_;
  // With a wrap pending the cursor still stands on the last character written; otherwise that
  // character is one column to the left, and at column 0 the mark is dropped.
  if (!wrap_pending_) {
    if (column == 0) return;
    --column;
  }
  if (column > 0 && is_spacer(row.cells[column])) --column;
  GridCell& cell = row.cells[column];
  // Marks beyond the cell's capacity are dropped, and a placeholder holds no text for a mark to
  // join.
  if (cell.char_count >= kMaxCharsPerCell || cell.width == CellWidth::leading_wide_spacer) return;
  cell.chars[cell.char_count++] = code_point;
  // A tab or a cursor move can leave the cursor past cells never written.
  mark_written(row, column + 1);
  touch(row);
}

// Uses put_cell because the stored character has already been through the character set and must
// not be mapped again. Combining marks are not stored, so only the base character repeats.
void TerminalScreen::repeat_last_character(std::size_t count) {
  if (last_character_ == 0) return;
  // One screenful is the limit, so a huge requested count cannot keep the loop running.
  count = std::min(count, columns_ * rows_);
  for (std::size_t i = 0; i < count; ++i) put_cell(last_character_, last_width_);
}

void TerminalScreen::move_to(std::size_t row, std::size_t column) {
  move_to_row(row);
  move_to_column(column);
}

void TerminalScreen::move_to_row(std::size_t row) {
  wrap_pending_ = false;
  // The row is capped before the addition so that a huge value cannot overflow. In origin mode
  // with margins 5–15, row 3 lands on 8 and row 20 on 15.
  cursor_row_ = std::min(top_limit() + std::min(row, rows_), bottom_limit());
}

void TerminalScreen::move_to_column(std::size_t column) {
  wrap_pending_ = false;
  cursor_column_ = std::min(column, columns_ - 1);
}

void TerminalScreen::move_up(std::size_t count) {
  wrap_pending_ = false;
  // The top margin stops the cursor only if it starts at or below it; from above the region it can
  // go up to row 0.
  const std::size_t limit = cursor_row_ >= margin_top_ ? margin_top_ : 0;
  cursor_row_ = cursor_row_ - std::min(count, cursor_row_ - limit);
}

void TerminalScreen::move_down(std::size_t count) {
  wrap_pending_ = false;
  // Likewise, a cursor that starts below the region can reach the last row of the screen.
  const std::size_t limit = cursor_row_ <= margin_bottom_ ? margin_bottom_ : rows_ - 1;
  cursor_row_ = cursor_row_ + std::min(count, limit - cursor_row_);
}

void TerminalScreen::move_left(std::size_t count) {
  wrap_pending_ = false;
  cursor_column_ -= std::min(count, cursor_column_);
}

void TerminalScreen::move_right(std::size_t count) {
  wrap_pending_ = false;
  cursor_column_ += std::min(count, columns_ - 1 - cursor_column_);
}

void TerminalScreen::carriage_return() {
  wrap_pending_ = false;
  cursor_column_ = 0;
}

void TerminalScreen::line_feed() {
  // A line the program ended itself no longer goes on in the next row.
  cursor_row().wrapped = false;
  advance_line();
}

// Shared by line feeds and wraps, which differ in the wrapped flag they set first. Only the bottom
// margin scrolls; a cursor below the region stops at the last row without scrolling.
void TerminalScreen::advance_line() {
  wrap_pending_ = false;
  if (cursor_row_ == margin_bottom_) {
    scroll_region_up(margin_top_, margin_bottom_, 1);
  } else if (cursor_row_ + 1 < rows_) {
    ++cursor_row_;
  }
}

// The opposite of a line feed: it scrolls down at the top margin, and above the region it stops at
// row 0.
void TerminalScreen::reverse_index() {
  wrap_pending_ = false;
  if (cursor_row_ == margin_top_) {
    scroll_region_down(margin_top_, margin_bottom_, 1);
  } else if (cursor_row_ > 0) {
    --cursor_row_;
  }
}

void TerminalScreen::tab_forward(std::size_t count) {
  wrap_pending_ = false;
  for (; count > 0 && cursor_column_ + 1 < columns_; --count) {
    // Steps at least once, so a cursor already on a stop moves to the next: from 8 to 16 with the
    // default stops. With none left it ends on the last column, and no cells are written.
    do {
      ++cursor_column_;
    } while (cursor_column_ + 1 < columns_ && !tab_stops_[cursor_column_]);
  }
}

void TerminalScreen::tab_backward(std::size_t count) {
  wrap_pending_ = false;
  for (; count > 0 && cursor_column_ > 0; --count) {
    do {
      --cursor_column_;
    } while (cursor_column_ > 0 && !tab_stops_[cursor_column_]);
  }
}

void TerminalScreen::set_tab_stop() { tab_stops_[cursor_column_] = true; }
void TerminalScreen::clear_tab_stop() { tab_stops_[cursor_column_] = false; }
void TerminalScreen::clear_all_tab_stops() { std::fill(tab_stops_.begin(), tab_stops_.end(), false); }

// Columns before `from` keep the stops they have; passing 0 restores the default ones across the
// whole row.
void TerminalScreen::reset_tab_stops(std::size_t from) {
  tab_stops_.resize(columns_, false);
  for (std::size_t column = from; column < columns_; ++column) tab_stops_[column] = column % kTabWidth == 0;
}

void TerminalScreen::erase_in_display(int mode) {
  ScreenRows& screen = active();
  switch (mode) {
    case 0:
      // The cursor's own row is only partly erased, so it goes through the line version; the other
      // rows are cleared whole.
      erase_in_line(0);
      for (std::size_t row = cursor_row_ + 1; row < rows_; ++row) clear_row(screen[row]);
      break;
    case 1:
      erase_in_line(1);
      for (std::size_t row = 0; row < cursor_row_; ++row) clear_row(screen[row]);
      break;
    case 2:
      // Rows are cleared in place and do not enter the scrollback.
      for (std::size_t row = 0; row < rows_; ++row) clear_row(screen[row]);
      break;
    case 3:
      scrollback_.clear();  // `clear` sends it: the history goes with the screen
      break;
    default:
      break;
  }
}

void TerminalScreen::erase_in_line(int mode) {
  wrap_pending_ = false;
  ScreenRow& row = cursor_row();
  switch (mode) {
    case 0:
      clear_cells(row, cursor_column_, columns_);
      break;
    case 1:
      // The end is exclusive, so adding 1 includes the cursor's own cell.
      clear_cells(row, 0, cursor_column_ + 1);
      break;
    case 2:
      clear_cells(row, 0, columns_);
      break;
    default:
      break;
  }
}

void TerminalScreen::erase_characters(std::size_t count) {
  wrap_pending_ = false;
  // Capping the count keeps the sum from overflowing; clear_cells then cuts the range at the row's
  // end.
  clear_cells(cursor_row(), cursor_column_, cursor_column_ + std::min(count, columns_));
}

void TerminalScreen::insert_characters(std::size_t count) {
  wrap_pending_ = false;
  ScreenRow& row = cursor_row();
  std::vector<GridCell>& cells = row.cells;
  count = std::min(count, columns_ - cursor_column_);
  // With 80 columns, the cursor at 10 and a count of 5 this is 75: cells 10–74 move to 15–79, and
  // 75–79 are lost.
  const std::size_t kept_end = columns_ - count;  // cells from the cursor to here move right
  // A wide character split by the cursor, or whose right half would be
  // pushed off the line, is blanked.
  if (cursor_column_ > 0 && is_spacer(cells[cursor_column_])) {
    make_space(cells[cursor_column_ - 1]);
    make_space(cells[cursor_column_]);
  }
  if (kept_end > cursor_column_ && cells[kept_end - 1].width == CellWidth::wide)
    make_space(cells[kept_end - 1]);
  auto first = cells.begin() + static_cast<std::ptrdiff_t>(cursor_column_);
  // Copied from the right end because source and destination overlap; going forward would
  // overwrite cells not yet moved.
  std::move_backward(first, cells.end() - static_cast<std::ptrdiff_t>(count), cells.end());
  std::fill(first, first + static_cast<std::ptrdiff_t>(count), blank());
  // Written cells moved right by at most `count`, so the bound moves with them.
  row.blank_from = blank_is_default() ? std::min(row.blank_from + count, columns_) : columns_;
  touch(row);
}

void TerminalScreen::delete_characters(std::size_t count) {
  wrap_pending_ = false;
  ScreenRow& row = cursor_row();
  count = std::min(count, columns_ - cursor_column_);
  // Done before the move, while the halves on both sides of the deleted range are still in place.
  split_wide_edges(row, cursor_column_, cursor_column_ + count);
  auto first = row.cells.begin() + cursor_column_;
  std::move(first + count, row.cells.end(), first);
  std::fill(row.cells.end() - count, row.cells.end(), blank());
  // With the default background the old bound still holds, since the remaining cells only moved
  // left.
  if (!blank_is_default()) row.blank_from = columns_;
  touch(row);
}

void TerminalScreen::insert_lines(std::size_t count) {
  // Outside the margins nothing happens, and the cursor keeps its column.
  if (!cursor_in_margins()) return;
  scroll_region_down(cursor_row_, margin_bottom_, count);
  carriage_return();
}

void TerminalScreen::delete_lines(std::size_t count) {
  if (!cursor_in_margins()) return;
  scroll_region_up(cursor_row_, margin_bottom_, count);
  carriage_return();
}

void TerminalScreen::scroll_up(std::size_t count) { scroll_region_up(margin_top_, margin_bottom_, count); }

void TerminalScreen::scroll_down(std::size_t count) {
  scroll_region_down(margin_top_, margin_bottom_, count);
}

void TerminalScreen::scroll_region_up(std::size_t top, std::size_t bottom, std::size_t count) {
  ScreenRows& screen = active();
  // More steps than the region has rows would only scroll blank rows: margins 5–15 allow at most
  // 11.
  count = std::min(count, bottom - top + 1);
  // Only rows leaving the whole main screen are history; a region's are lost.
  const bool to_scrollback = !alternate_active_ && top == 0 && bottom + 1 == rows_;
  for (std::size_t i = 0; i < count; ++i) {
    // Must come before the rotation and the clearing, while screen[top] still holds the row that
    // is leaving.
    if (to_scrollback) push_to_scrollback(screen[top]);
    screen.rotate_up(top, bottom);
    clear_row(screen[bottom]);
  }
}

void TerminalScreen::scroll_region_down(std::size_t top, std::size_t bottom, std::size_t count) {
  ScreenRows& screen = active();
  count = std::min(count, bottom - top + 1);
  for (std::size_t i = 0; i < count; ++i) {
    screen.rotate_down(top, bottom);
    clear_row(screen[top]);
  }
}

void TerminalScreen::push_to_scrollback(const ScreenRow& row) {
  std::size_t end = row.cells.size();
  // A wrapped row's trailing spaces are text the next row goes on after.
  if (!row.wrapped) {
    // Starting at blank_from skips the tail already known to be blank; the loop then trims blanks
    // that were written as text.
    end = std::min(row.blank_from, end);
    while (end > 0 && is_default_blank(row.cells[end - 1])) --end;
  }
  // The line keeps the row's stamp: its cells are the same.
  scrollback_.push_row(std::span(row.cells).first(end), row.generation, row.wrapped);
}

void TerminalScreen::fill_with_e() {
  // A default cell apart from its letter, so the pen's colours do not show.
  GridCell cell;
  cell.chars[0] = U'E';
  for (std::size_t row = 0; row < rows_; ++row) {
    std::fill(active()[row].cells.begin(), active()[row].cells.end(), cell);
    active()[row].blank_from = columns_;
    touch(active()[row]);
  }
  set_margins(0, rows_ - 1);
  move_to(0, 0);
}

void TerminalScreen::set_margins(std::size_t top, std::size_t bottom) {
  bottom = std::min(bottom, rows_ - 1);
  // A region needs two rows: on 24 rows, 10–10 becomes 0–23, while 5–99 was already cut to 5–23.
  if (top >= bottom) {
    top = 0;
    bottom = rows_ - 1;
  }
  margin_top_ = top;
  margin_bottom_ = bottom;
  // Runs after the margins are stored, because in origin mode home is the new top margin.
  move_to(0, 0);
}

void TerminalScreen::set_origin_mode(bool on) {
  origin_mode_ = on;
  move_to(0, 0);
}

void TerminalScreen::save_cursor() {
  // The flag indexes the slots, 0 for main and 1 for alternate, so each screen restores its own
  // cursor.
  saved_[alternate_active_] = SavedCursor{cursor_row_,  cursor_column_, wrap_pending_,
                                          origin_mode_, pen_,           {line_drawing_[0], line_drawing_[1]},
                                          active_set_};
}

void TerminalScreen::restore_cursor() {
  const SavedCursor& saved = saved_[alternate_active_];
  // The screen may be smaller now than when the cursor was saved, so the position is clamped. If
  // nothing was saved, the slot's defaults give the top left corner and a plain pen.
  cursor_row_ = std::min(saved.row, rows_ - 1);
  cursor_column_ = std::min(saved.column, columns_ - 1);
  // A pending wrap makes sense only on the last column: saved at 79 of 80 columns, it is dropped
  // once the screen is 100 wide.
  wrap_pending_ = saved.wrap_pending && cursor_column_ + 1 == columns_;
  origin_mode_ = saved.origin_mode;
  set_pen(saved.pen);
  line_drawing_[0] = saved.line_drawing[0];
  line_drawing_[1] = saved.line_drawing[1];
  active_set_ = saved.active_set;
}

// Switches which rows are active and nothing more: cells are not cleared, and cursor, pen and
// margins are shared by both screens.
void TerminalScreen::use_alternate_screen(bool alternate) {
  if (alternate == alternate_active_) return;
  alternate_active_ = alternate;
  ScreenRows& screen = active();
  // New stamps mark every row as changed, since the rows shown at these positions are now
  // different ones.
  for (std::size_t row = 0; row < rows_; ++row) touch(screen[row]);
}

void TerminalScreen::clear_screen() {
  for (std::size_t row = 0; row < rows_; ++row) clear_row(active()[row]);
}

void TerminalScreen::soft_reset() {
  insert_mode_ = false;
  origin_mode_ = false;
  autowrap_ = true;
  cursor_visible_ = true;
  // Set directly because set_margins would also move the cursor, which a soft reset leaves where
  // it is.
  margin_top_ = 0;
  margin_bottom_ = rows_ - 1;
  set_pen(Pen{});
  line_drawing_[0] = line_drawing_[1] = false;
  active_set_ = 0;
  saved_[0] = saved_[1] = SavedCursor{};
}

// The order matters: the main screen must be active before clear_screen runs, and the pen must be
// reset first because cleared cells take its background.
void TerminalScreen::reset() {
  use_alternate_screen(false);
  soft_reset();
  clear_screen();
  reset_tab_stops(0);
  cursor_row_ = 0;
  cursor_column_ = 0;
  wrap_pending_ = false;
  // Zero means there is no character to repeat.
  last_character_ = 0;
}

}  // namespace brovanthe
