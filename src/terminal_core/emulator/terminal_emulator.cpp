/*
 * Runs libvterm behind a grid of lines that can be read back and cached. Fed bytes pass through
 * the synchronized-update filter, then the split joiner, then the parser, within the same call.
 * libvterm answers through C callbacks, which stamp changed screen rows, move lines between screen
 * and scrollback, track the cursor's visibility, collect colour overrides and queue replies.
 * Reading joins scrollback and screen into one numbering, oldest line first. Damage is merged, so
 * feed and resize end with a flush; until then the stamps lag behind the screen.
 */
#include "terminal_core/emulator/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "terminal_core/emulator/compact_line.h"
#include "terminal_core/emulator/osc_color_command.h"
#include "terminal_core/emulator/osc_split_joiner.h"
#include "terminal_core/emulator/scrollback_store.h"
#include "terminal_core/emulator/synchronized_update_filter.h"
#include "terminal_core/emulator/terminal_reply.h"
#include "terminal_core/emulator/terminal_size.h"
#include "terminal_core/emulator/vterm_cell.h"

namespace brovanthe {
namespace {

// Large enough for any colour command, small enough that a never-ending
// command string cannot grow without bound.
constexpr std::size_t kOscJoinLimit = 64 * 1024;

struct VTermDeleter {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

}  // namespace

// libvterm and the two sinks hold this object's address, so it must stay where it was built:
// copying is deleted, and the emulator owns it through a pointer that can move without it.
struct TerminalEmulator::Impl {
  Impl(TerminalSize size, std::size_t scrollback_limit, std::size_t synchronized_update_limit);
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Every change of a screen row gives it a new, never reused stamp.
  void stamp_rows(int start_row, int end_row);
  void move_row_stamps(VTermRect dest, VTermRect src);
  void push_scrollback(int cols, const VTermScreenCell* cells);
  bool pop_scrollback(int cols, VTermScreenCell* cells);
  void read_screen_row(std::size_t row, std::vector<GridCell>& cells) const;

  // libvterm's callbacks; `user` is the Impl.
  static Impl& of(void* user) { return *static_cast<Impl*>(user); }
  // These are called from C code, which an exception must not cross; with noexcept, a failed
  // allocation inside one ends the program instead.
  static int on_damage(VTermRect rect, void* user) noexcept;
  static int on_moverect(VTermRect dest, VTermRect src, void* user) noexcept;
  static int on_movecursor(VTermPos, VTermPos, int, void*) noexcept { return 1; }
  static int on_settermprop(VTermProp prop, VTermValue* value, void* user) noexcept;
  static int on_bell(void*) noexcept { return 1; }
  static int on_resize(int rows, int cols, void* user) noexcept;
  static int on_sb_pushline(int cols, const VTermScreenCell* cells, void* user) noexcept;
  static int on_sb_popline(int cols, VTermScreenCell* cells, void* user) noexcept;
  static int on_unrecognised_osc(const char* command, std::size_t length, void* user) noexcept;
  static void on_output(const char* bytes, std::size_t length, void* user) noexcept;

  // Owns the terminal; screen and state are obtained from it and freed with it.
  std::unique_ptr<VTerm, VTermDeleter> vt;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  // The size libvterm last reported: after construction only on_resize changes these two.
  std::size_t columns;
  std::size_t rows;
  ScrollbackStore scrollback;
  ColorOverrides overrides{};
  SynchronizedUpdateFilter synchronized_update;
  OscSplitJoiner osc_joiner{kOscJoinLimit};
  // The filter delivers into the first sink and the joiner into the second; both are built once,
  // not on each feed.
  ByteSink to_osc_joiner;
  ByteSink to_vterm;
  // One stamp for each screen row, top first; it can be longer than rows while a resize is under
  // way.
  std::vector<std::uint64_t> row_generations;
  // Scrollback lines take their stamps from this counter too, so a stored line is not mistaken for
  // a screen row. It starts at 1 because 0 fills slots not stamped yet.
  std::uint64_t next_generation = 1;
  bool cursor_visible = true;
  std::string replies;
  std::vector<GridCell> line_scratch;
  CompactLineWriter line_writer;
};

int TerminalEmulator::Impl::on_damage(VTermRect rect, void* user) noexcept {
  of(user).stamp_rows(rect.start_row, rect.end_row);
  return 1;
}

int TerminalEmulator::Impl::on_moverect(VTermRect dest, VTermRect src, void* user) noexcept {
  of(user).move_row_stamps(dest, src);
  return 1;
}

int TerminalEmulator::Impl::on_settermprop(VTermProp prop, VTermValue* value, void* user) noexcept {
  // Titles and the rest are dropped: the session keeps its own title.
  if (prop == VTERM_PROP_CURSORVISIBLE) of(user).cursor_visible = value->boolean != 0;
  return 1;
}

int TerminalEmulator::Impl::on_resize(int rows, int cols, void* user) noexcept {
  Impl& impl = of(user);
  impl.rows = static_cast<std::size_t>(rows);
  impl.columns = static_cast<std::size_t>(cols);
  // Shrinking drops the stamps of rows that are gone. The rows that remain are stamped afresh
  // below, since a line of another width must be drawn again.
  impl.row_generations.resize(impl.rows, 0);
  impl.stamp_rows(0, rows);
  return 1;
}

int TerminalEmulator::Impl::on_sb_pushline(int cols, const VTermScreenCell* cells, void* user) noexcept {
  of(user).push_scrollback(cols, cells);
  return 1;
}

int TerminalEmulator::Impl::on_sb_popline(int cols, VTermScreenCell* cells, void* user) noexcept {
  // 0 tells libvterm that no stored line is left to bring back.
  return of(user).pop_scrollback(cols, cells) ? 1 : 0;
}

int TerminalEmulator::Impl::on_unrecognised_osc(const char* command, std::size_t length,
                                                void* user) noexcept {
  return apply_osc_color_command(std::string_view(command, length), of(user).overrides) ? 1 : 0;
}

// libvterm writes each answer with one call.
void TerminalEmulator::Impl::on_output(const char* bytes, std::size_t length, void* user) noexcept {
  std::string& replies = of(user).replies;
  const std::string_view reply(bytes, length);
  // A reply is queued whole or not at all: one cut at the limit would leave half an escape
  // sequence in the queue.
  if (replies.size() + length > kReplyLimit || !is_sendable_terminal_reply(reply)) return;
  replies.append(reply);
}

TerminalEmulator::Impl::Impl(TerminalSize size, std::size_t scrollback_limit,
                             std::size_t synchronized_update_limit)
    : vt(vterm_new(static_cast<int>(size.rows), static_cast<int>(size.columns))),
      columns(size.columns),
      rows(size.rows),
      scrollback(scrollback_limit),
      synchronized_update(synchronized_update_limit),
      row_generations(size.rows, 0) {
  to_vterm = [this](std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vt.get(), bytes.data(), bytes.size());
  };
  to_osc_joiner = [this](std::string_view bytes) { osc_joiner.feed(bytes, to_vterm); };

  vterm_set_utf8(vt.get(), 1);
  vterm_output_set_callback(vt.get(), on_output, this);
  screen = vterm_obtain_screen(vt.get());
  state = vterm_obtain_state(vt.get());
  // libvterm keeps the address of these tables and does not copy them, so they must outlive the
  // constructor. The Impl comes in as the user pointer, so one table serves several emulators.
  static const VTermScreenCallbacks screen_callbacks = {
      .damage = on_damage,
      .moverect = on_moverect,
      .movecursor = on_movecursor,
      .settermprop = on_settermprop,
      .bell = on_bell,
      .resize = on_resize,
      .sb_pushline = on_sb_pushline,
      .sb_popline = on_sb_popline,
  };
  static const VTermParserCallbacks fallbacks = {
      .text = nullptr,
      .control = nullptr,
      .escape = nullptr,
      .csi = nullptr,
      .osc = on_unrecognised_osc,
      .dcs = nullptr,
      .resize = nullptr,
  };
  vterm_screen_set_callbacks(screen, &screen_callbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen, &fallbacks, this);
  // Gives full-screen programs a buffer of their own, so the earlier screen comes back when they
  // leave.
  vterm_screen_enable_altscreen(screen, 1);
  // Merged damage arrives once per write instead of once per cell.
  vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
  // Bold text keeps its palette colour instead of switching to the bright one.
  vterm_state_set_bold_highbright(state, 0);
  // The callbacks must be set before this, so that the damage and cursor state of the reset reach
  // the Impl; the flush then gives the rows their first stamps.
  vterm_screen_reset(screen, 1);
  vterm_screen_flush_damage(screen);
}

void TerminalEmulator::Impl::stamp_rows(int start_row, int end_row) {
  const auto end = static_cast<std::size_t>(std::max(end_row, 0));
  // libvterm reports moves on the new size before it reports the resize.
  if (end > row_generations.size()) row_generations.resize(end, 0);
  // The end is exclusive: start 3 and end 5 with the counter at 40 give row 3 the stamp 40 and row
  // 4 the stamp 41, and leave the counter at 42.
  for (auto row = static_cast<std::size_t>(std::max(start_row, 0)); row < end; ++row) {
    row_generations[row] = next_generation++;
  }
}

// Lets moved rows keep their stamps, so a scroll does not make each visible line look changed.
// When 24 rows scroll up by one, src is rows 1 to 24 and dest 0 to 23, ends exclusive: the stamps
// of rows 1 to 23 move to 0 to 22, and row 23 gets a new one.
void TerminalEmulator::Impl::move_row_stamps(VTermRect dest, VTermRect src) {
  const bool whole_rows = dest.start_col == 0 && static_cast<std::size_t>(dest.end_col) >= columns;
  // A move of part of a row leaves a mix of old and new cells, which no earlier stamp describes.
  if (!whole_rows) {
    stamp_rows(dest.start_row, dest.end_row);
    return;
  }
  const auto needed = static_cast<std::size_t>(std::max(dest.end_row, src.end_row));
  if (needed > row_generations.size()) row_generations.resize(needed, 0);
  const auto first = row_generations.begin();
  const auto moved_count = dest.end_row - dest.start_row;
  // The ranges may overlap, so the copy runs forwards when rows move up and backwards when they
  // move down; the other direction would overwrite stamps not yet copied.
  if (dest.start_row < src.start_row) {
    std::copy(first + src.start_row, first + src.start_row + moved_count, first + dest.start_row);
  } else {
    std::copy_backward(first + src.start_row, first + src.start_row + moved_count, first + dest.end_row);
  }
  // The rows left behind will be erased; until then they must not share a stamp.
  if (src.start_row < dest.start_row) stamp_rows(src.start_row, std::min(src.end_row, dest.start_row));
  if (src.end_row > dest.end_row) stamp_rows(std::max(src.start_row, dest.end_row), src.end_row);
}

void TerminalEmulator::Impl::push_scrollback(int cols, const VTermScreenCell* cells) {
  pack_vterm_cells(std::span(cells, static_cast<std::size_t>(cols)), line_writer);
  scrollback.push(line_writer.finish(next_generation++));
}

bool TerminalEmulator::Impl::pop_scrollback(int cols, VTermScreenCell* cells) {
  std::optional<CompactLine> line = scrollback.pop_newest();
  if (!line) return false;
  // The line is decoded to the width asked for now, which may differ from the one it was stored
  // at; the loop below reads cols cells from the result.
  line->decode(static_cast<std::size_t>(cols), line_scratch);
  VTermDefaultColors defaults{};
  vterm_state_get_default_colors(state, &defaults.fg, &defaults.bg);
  for (int column = 0; column < cols; ++column) {
    cells[column] = vterm_cell_from_grid(line_scratch[column], defaults);
  }
  // A wide character cut off by a narrower screen must not claim a missing column.
  if (cols > 0 && cells[cols - 1].width == 2) cells[cols - 1].width = 1;
  return true;
}

// Reads libvterm's current cells, so row counts from the top of the screen, without the
// scrollback, and must be below rows.
void TerminalEmulator::Impl::read_screen_row(std::size_t row, std::vector<GridCell>& cells) const {
  std::vector<VTermScreenCell> vterm_cells(columns);
  for (std::size_t column = 0; column < columns; ++column) {
    vterm_screen_get_cell(screen, VTermPos{static_cast<int>(row), static_cast<int>(column)},
                          &vterm_cells[column]);
  }
  grid_cells_from_vterm(vterm_cells, cells);
}

TerminalEmulator::TerminalEmulator(std::size_t columns, std::size_t rows, std::size_t scrollback_limit,
                                   std::size_t synchronized_update_limit)
    : impl_(std::make_unique<Impl>(clamp_terminal_size(columns, rows), scrollback_limit,
                                   synchronized_update_limit)) {}

TerminalEmulator::~TerminalEmulator() = default;
// A moved-from emulator has no Impl left: it may only be assigned to or destroyed.
TerminalEmulator::TerminalEmulator(TerminalEmulator&&) noexcept = default;
TerminalEmulator& TerminalEmulator::operator=(TerminalEmulator&&) noexcept = default;

void TerminalEmulator::feed(std::string_view bytes) {
  impl_->synchronized_update.feed(bytes, impl_->to_osc_joiner);
  // Hands over the merged damage before anyone asks for a stamp; otherwise a changed row could
  // still show its old one and be taken for unchanged.
  vterm_screen_flush_damage(impl_->screen);
}

// Empties the queue as well: replies left untaken count towards the limit, and new ones are
// dropped once it is reached.
std::string TerminalEmulator::take_replies() { return std::exchange(impl_->replies, {}); }

void TerminalEmulator::resize(std::size_t columns, std::size_t rows) {
  const TerminalSize size = clamp_terminal_size(columns, rows);
  // The clamped size is compared, so a request that clamps to the present size changes no stamp.
  if (size.columns == impl_->columns && size.rows == impl_->rows) return;
  // The members are not set here: on_resize does it during this call, and lines may move to or
  // from the scrollback meanwhile.
  vterm_set_size(impl_->vt.get(), static_cast<int>(size.rows), static_cast<int>(size.columns));
  vterm_screen_flush_damage(impl_->screen);
}

bool TerminalEmulator::synchronized_update_pending() const { return impl_->synchronized_update.holding(); }

std::size_t TerminalEmulator::columns() const { return impl_->columns; }

std::size_t TerminalEmulator::rows() const { return impl_->rows; }

std::size_t TerminalEmulator::scrollback_lines() const { return impl_->scrollback.size(); }

void TerminalEmulator::read_line(std::size_t line, std::vector<GridCell>& cells) const {
  const std::size_t scrollback_size = impl_->scrollback.size();
  if (line < scrollback_size) {
    impl_->scrollback.line(line).decode(impl_->columns, cells);
  } else {
    impl_->read_screen_row(line - scrollback_size, cells);
  }
}

// An index names another line once the scrollback grows or drops its oldest line, so a cache
// should go by the stamp and not by the index.
std::uint64_t TerminalEmulator::line_generation(std::size_t line) const {
  const std::size_t scrollback_size = impl_->scrollback.size();
  if (line < scrollback_size) return impl_->scrollback.line(line).generation();
  return impl_->row_generations[line - scrollback_size];
}

GridCursor TerminalEmulator::cursor() const {
  VTermPos position;
  vterm_state_get_cursorpos(impl_->state, &position);
  VTermScreenCell cell;
  // The cell is filled only when the read succeeds, so that test must come before the look at its
  // characters. With a wide character in columns 4 and 5 and the cursor on 5, the spacer there
  // moves the reported column to 4.
  if (position.col > 0 && vterm_screen_get_cell(impl_->screen, position, &cell) &&
      cell.chars[0] == kVTermWideSpacer) {
    --position.col;
  }
  return GridCursor{position.row, static_cast<std::size_t>(std::max(position.col, 0)),
                    !impl_->cursor_visible};
}

// A new override leaves the row stamps as they are, so whoever caches lines by stamp must compare
// these too, as TailRenderer does.
const ColorOverrides& TerminalEmulator::color_overrides() const { return impl_->overrides; }

}  // namespace brovanthe
