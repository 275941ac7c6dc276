#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "terminal_core/emulator_model/screen_rows.h"
#include "terminal_core/emulator_model/scrollback_store.h"
#include "terminal_core/emulator_model/sgr_pen.h"
#include "terminal_core/emulator_model/terminal_grid.h"

namespace brovanthe {

// The screen model: the main and the alternate screen, the cursor with its
// pending wrap, the pen, margins, tab stops, character sets and the modes
// that change what printing does. Rows scrolled off the top of the whole main
// screen are packed into the scrollback. Every call keeps the cursor on the
// screen and every row exactly columns() cells wide; a wide character is
// always a wide cell followed by its spacer.
class TerminalScreen {
 public:
  TerminalScreen(std::size_t columns, std::size_t rows, std::size_t scrollback_limit);

  std::size_t columns() const { return columns_; }
  std::size_t rows() const { return rows_; }
  const ScreenRows& screen() const { return alternate_active_ ? alternate_ : main_; }
  const ScrollbackStore& scrollback() const { return scrollback_; }
  GridCursor cursor() const;
  // 1-based, relative to the top margin in origin mode, as reports give it.
  std::size_t reported_row() const;
  std::size_t reported_column() const { return cursor_column_ + 1; }
  std::size_t margin_top() const { return margin_top_; }
  std::size_t margin_bottom() const { return margin_bottom_; }
  const Pen& pen() const { return pen_; }

  // Printing.
  void print_ascii(std::string_view run);
  void print(char32_t code_point);
  void print(std::u32string_view code_points);
  void repeat_last_character(std::size_t count);

  // Cursor movement; rows and columns count from 0.
  void move_to(std::size_t row, std::size_t column);  // origin mode applies
  void move_to_row(std::size_t row);                  // origin mode applies
  void move_to_column(std::size_t column);
  void move_up(std::size_t count);
  void move_down(std::size_t count);
  void move_left(std::size_t count);
  void move_right(std::size_t count);
  void carriage_return();
  void line_feed();
  void reverse_index();
  void tab_forward(std::size_t count);
  void tab_backward(std::size_t count);
  void set_tab_stop();
  void clear_tab_stop();
  void clear_all_tab_stops();

  // Editing; erased cells take the pen's background.
  void erase_in_display(int mode);  // mode 3 erases the scrollback
  void erase_in_line(int mode);
  void erase_characters(std::size_t count);
  void insert_characters(std::size_t count);
  void delete_characters(std::size_t count);
  void insert_lines(std::size_t count);
  void delete_lines(std::size_t count);
  void scroll_up(std::size_t count);
  void scroll_down(std::size_t count);
  void fill_with_e();

  // top and bottom count from 0, inclusive; an empty or inverted region
  // means the whole screen.
  void set_margins(std::size_t top, std::size_t bottom);
  void set_origin_mode(bool on);
  void set_autowrap(bool on) { autowrap_ = on; }
  void set_insert_mode(bool on) { insert_mode_ = on; }
  bool origin_mode() const { return origin_mode_; }
  bool autowrap() const { return autowrap_; }
  bool insert_mode() const { return insert_mode_; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  bool cursor_visible() const { return cursor_visible_; }

  void set_pen(const Pen& pen);
  // G0 or G1 as the DEC line-drawing set (true) or ASCII.
  void designate_charset(int set, bool line_drawing);
  void shift_to_charset(int set) { active_set_ = set; }

  void save_cursor();
  void restore_cursor();
  void use_alternate_screen(bool alternate);
  bool alternate_screen_active() const { return alternate_active_; }
  void clear_screen();

  // Sizes are taken as they are (the caller clamps). As tmux does, the height
  // changes first: a shorter screen pushes rows above the cursor into the
  // scrollback, a taller one takes the newest scrollback rows back. Then the
  // main screen's lines that wrapped are laid out again at the new width, its
  // bottom row staying at the bottom of the screen; the cursor stays on its
  // character. The alternate screen is only cut or padded: its program redraws.
  void resize(std::size_t columns, std::size_t rows);
  // Back to the power-on state; the scrollback stays.
  void reset();
  void soft_reset();

 private:
  struct SavedCursor {
    std::size_t row = 0;
    std::size_t column = 0;
    bool wrap_pending = false;
    bool origin_mode = false;
    Pen pen;
    bool line_drawing[2] = {false, false};
    int active_set = 0;
  };

  ScreenRows& active() { return alternate_active_ ? alternate_ : main_; }
  ScreenRow& cursor_row() { return active()[cursor_row_]; }
  void touch(ScreenRow& row) { row.generation = next_generation_++; }
  GridCell blank() const;
  bool blank_is_default() const { return pen_.bg == GridColor::named(named_color::kBackground); }
  static void mark_written(ScreenRow& row, std::size_t end) {
    row.blank_from = std::max(row.blank_from, end);
  }
  void clear_row(ScreenRow& row);
  void clear_cells(ScreenRow& row, std::size_t from, std::size_t to);
  // Before cells from … to − 1 change: a wide character cut in two by the
  // change is blanked on its other half.
  void split_wide_edges(ScreenRow& row, std::size_t from, std::size_t to);
  // Writes a character `cell_count` columns wide (1 or 2) at `column` in the
  // pen's look, blanking the other half of a wide character it cuts.
  void write_character(ScreenRow& row, std::size_t column, char32_t code_point, std::size_t cell_count,
                       const GridCell& pen);
  // The cursor's row was written up to `end`: the row keeps the cells, and the
  // cursor stands after them, or on the last column with a wrap pending.
  void written_up_to(ScreenRow& row, std::size_t end);
  void put_cell(char32_t code_point, int width);
  void combine(char32_t code_point);
  void wrap_to_next_line();
  void scroll_region_up(std::size_t top, std::size_t bottom, std::size_t count);
  void scroll_region_down(std::size_t top, std::size_t bottom, std::size_t count);
  void advance_line();
  void push_to_scrollback(const ScreenRow& row);
  void reset_tab_stops(std::size_t from);

  // Resize and reflow (terminal_screen_resize.cpp).
  // The cursor of the main screen while a resize moves its rows.
  struct CursorPlace {
    std::size_t row = 0;
    std::size_t column = 0;
    bool wrap_pending = false;
  };
  // Up to `count` of the newest scrollback rows at its width, top to bottom.
  std::vector<ScreenRow> take_from_scrollback(std::size_t count);
  ScreenRow laid_out_row(std::span<const GridCell> cells, std::size_t columns, bool leading_spacer,
                         bool wrapped);
  void resize_rows(ScreenRows& screen, std::size_t rows, std::size_t& cursor_row, bool keeps_scrollback);
  void rewrap_main(std::size_t columns, CursorPlace& cursor);
  void cut_alternate(std::size_t columns);

  std::size_t top_limit() const { return origin_mode_ ? margin_top_ : 0; }
  std::size_t bottom_limit() const { return origin_mode_ ? margin_bottom_ : rows_ - 1; }
  bool cursor_in_margins() const { return cursor_row_ >= margin_top_ && cursor_row_ <= margin_bottom_; }

  std::size_t columns_;
  std::size_t rows_;
  ScreenRows main_;
  ScreenRows alternate_;
  bool alternate_active_ = false;
  ScrollbackStore scrollback_;

  std::size_t cursor_row_ = 0;
  std::size_t cursor_column_ = 0;
  bool wrap_pending_ = false;
  Pen pen_;
  GridCell pen_cell_;  // a space in the pen: printing copies it
  bool line_drawing_[2] = {false, false};
  int active_set_ = 0;
  SavedCursor saved_[2];  // main, alternate

  std::size_t margin_top_ = 0;
  std::size_t margin_bottom_;
  std::vector<bool> tab_stops_;
  bool origin_mode_ = false;
  bool autowrap_ = true;
  bool insert_mode_ = false;
  bool cursor_visible_ = true;
  char32_t last_character_ = 0;
  int last_width_ = 1;
  std::uint64_t next_generation_ = 1;
};

}  // namespace brovanthe
