/*
 * Feeds child output through a VT parser whose callbacks land in Impl, which moves the screen
 * model, records modes and colours, and queues answers to queries. Reads go to the live screen and
 * scrollback unless a synchronized update is open; then they go to a FrozenView, a copy of the
 * screen plus the scrollback counts at the start of the update. Parsing, modes and replies carry
 * on live meanwhile. Line numbers run through the scrollback first and then the screen, so the
 * read methods compare a line with scrollback_lines() to choose the source. The update ends by its
 * own sequence, a full reset, a change of size or too many bytes fed.
 */
#include "terminal_core/emulator_model/terminal_emulator.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "terminal_core/emulator_model/osc_color_command.h"
#include "terminal_core/emulator_model/terminal_reply.h"
#include "terminal_core/emulator_model/terminal_screen.h"
#include "terminal_core/emulator_model/terminal_size.h"
#include "terminal_core/emulator_model/vt_parser.h"

namespace brovanthe {
namespace {

constexpr int kSynchronizedUpdateMode = 2026;
constexpr int kBracketedPasteMode = 2004;

// DEC private modes that change nothing on the grid but that programs set and
// ask about: cursor keys, cursor blink, mouse reports, focus, bracketed paste.
constexpr int kReportedOnlyModes[] = {1, 12, 1000, 1002, 1003, 1004, 1005, 1006, 1015, kBracketedPasteMode};

bool is_mouse_reports_mode(int mode) { return mode == 1000 || mode == 1002 || mode == 1003; }

// The grid as it stood when a synchronized update began.
struct FrozenView {
  std::vector<ScreenRow> rows;
  GridCursor cursor;
  bool alternate_screen = false;
  std::size_t scrollback_lines = 0;
  std::uint64_t scrollback_dropped = 0;
  std::uint64_t started_at = 0;  // the parser's byte count at the begin sequence
  // Kept because the line above the top row is in the scrollback, whose newest line can change
  // during the update.
  bool top_row_continues = false;
};

// Set in the stamp of a screen row that goes on from the row above: whether
// it does changes with that row, which the row's own stamp does not follow.
// Scrollback stamps never set it (ScrollbackStore::row_generation).
constexpr std::uint64_t kContinuesStamp = std::uint64_t{1} << 63;

}  // namespace

// Holds the whole state of the emulator and is also the receiver the parser calls back, so each
// parsed piece takes effect in stream order before the next one.
struct TerminalEmulator::Impl final : VtParser::Actions {
  Impl(TerminalSize size, std::size_t scrollback_limit, std::size_t synchronized_update_limit)
      : screen(size.columns, size.rows, scrollback_limit),
        synchronized_update_limit(synchronized_update_limit) {}

  void print_ascii(std::string_view run) override { screen.print_ascii(run); }
  void print(std::u32string_view code_points) override { screen.print(code_points); }
  void execute(unsigned char control) override;
  void escape(std::string_view intermediates, char final_byte) override;
  void control_sequence(const ControlSequence& sequence) override;
  void command_string(std::string_view text, std::string_view terminator) override;
  void device_control_string(std::string_view text) override;

  void ansi_sequence(const ControlParams& params, char final_byte);
  void set_private_mode(int mode, bool on);
  void set_ansi_mode(int mode, bool on);
  // 1 set, 2 reset, 0 unknown.
  int private_mode_state(int mode) const;
  int ansi_mode_state(int mode) const;
  void reply(std::string_view answer);
  // Introducer for answers, one byte or two, as the child last chose with ESC SP G or ESC SP F.
  std::string csi() const { return eight_bit_controls ? "\x9b" : "\x1b["; }
  void begin_synchronized_update();
  void end_synchronized_update() { frozen.reset(); }
  // Where scrollback line `line`, as reads number it, is in the store; none
  // for a line dropped since a synchronized update began.
  std::optional<std::size_t> scrollback_index(std::size_t line) const;
  // The screen's rows as reads show them.
  const ScreenRow& shown_row(std::size_t row) const {
    return frozen ? frozen->rows[row] : screen.screen()[row];
  }
  // Whether screen row `row`, as reads show it, goes on from the line above.
  bool row_continues(std::size_t row) const;

  TerminalScreen screen;
  VtParser parser;
  // Not part of the frozen view: colour changes show at once, even during a synchronized update.
  ColorOverrides overrides{};
  // Holds a mode at most once, and at most one of the three mouse report modes; set_private_mode
  // keeps both rules.
  std::vector<int> reported_modes_set;
  bool application_keypad = false;
  bool eight_bit_controls = false;
  // Waits for take_replies. A full reset leaves it alone, so answers to queries read before the
  // reset are still delivered.
  std::string replies;
  std::size_t synchronized_update_limit;
  std::optional<FrozenView> frozen;
};

void TerminalEmulator::Impl::execute(unsigned char control) {
  switch (control) {
    case 0x08:
      screen.move_left(1);
      break;
    case 0x09:
      screen.tab_forward(1);
      break;
    // Line feed, vertical tab and form feed act alike, and none of them calls carriage_return.
    case 0x0A:
    case 0x0B:
    case 0x0C:
      screen.line_feed();
      break;
    case 0x0D:
      screen.carriage_return();
      break;
    case 0x0E:
      screen.shift_to_charset(1);
      break;
    case 0x0F:
      screen.shift_to_charset(0);
      break;
    default:
      break;  // the bell and the rest: no effect
  }
}

void TerminalEmulator::Impl::escape(std::string_view intermediates, char final_byte) {
  if (intermediates.empty()) {
    switch (final_byte) {
      case '7':
        screen.save_cursor();
        break;
      case '8':
        screen.restore_cursor();
        break;
      case 'D':
        screen.line_feed();
        break;
      case 'E':
        screen.carriage_return();
        screen.line_feed();
        break;
      case 'H':
        screen.set_tab_stop();
        break;
      case 'M':
        screen.reverse_index();
        break;
      case '=':
      case '>':
        application_keypad = final_byte == '=';
        break;
      // Full reset: besides the screen, it clears the state kept outside it. Ending the update
      // makes the reset screen visible at once instead of leaving the old copy on show.
      case 'c':
        screen.reset();
        overrides = ColorOverrides{};
        reported_modes_set.clear();
        application_keypad = false;
        eight_bit_controls = false;
        end_synchronized_update();
        break;
      default:
        break;
    }
    return;
  }
  // "(" fills slot 0 and ")" slot 1, the slots that the 0x0F and 0x0E controls select. Final byte
  // '0' picks the line-drawing set; any other passes false.
  if (intermediates == "(" || intermediates == ")") {
    screen.designate_charset(intermediates == "(" ? 0 : 1, final_byte == '0');
  } else if (intermediates == "#" && final_byte == '8') {
    screen.fill_with_e();
  } else if (intermediates == " " && (final_byte == 'F' || final_byte == 'G')) {
    eight_bit_controls = final_byte == 'G';
  }
}

void TerminalEmulator::Impl::control_sequence(const ControlSequence& sequence) {
  const ControlParams& params = sequence.params;
  const char final_byte = sequence.final_byte;
  // Only sequences with neither marker nor intermediates reach ansi_sequence. Otherwise a private
  // sequence ending in 'm' would be taken for SGR and change the pen.
  if (sequence.private_marker == 0 && sequence.intermediates.empty()) {
    ansi_sequence(params, final_byte);
    return;
  }
  if (sequence.private_marker == '?' && sequence.intermediates.empty()) {
    switch (final_byte) {
      case 'h':
      case 'l':
        for (std::size_t i = 0; i < params.count; ++i) set_private_mode(params.values[i], final_byte == 'h');
        return;
      case 'n':
        if (params.value_or(0, 0) == 6) {
          reply(csi() + '?' + std::to_string(screen.reported_row()) + ';' +
                std::to_string(screen.reported_column()) + 'R');
        }
        return;
      case 'J':
        screen.erase_in_display(params.value_or(0, 0));
        return;
      case 'K':
        screen.erase_in_line(params.value_or(0, 0));
        return;
      default:
        return;
    }
  }
  // Mode query: asking for ?2026 during a synchronized update answers ?2026;1$y, and outside one
  // ?2026;2$y. A marker other than '?' gets no answer.
  if (sequence.intermediates == "$" && final_byte == 'p') {
    const int mode = params.value_or(0, 0);
    const bool dec = sequence.private_marker == '?';
    if (!dec && sequence.private_marker != 0) return;
    const int state = dec ? private_mode_state(mode) : ansi_mode_state(mode);
    reply(csi() + (dec ? "?" : "") + std::to_string(mode) + ';' + std::to_string(state) + "$y");
    return;
  }
  if (sequence.private_marker == '>' && final_byte == 'c' && params.value_or(0, 0) == 0) {
    reply(csi() + ">0;1;0c");
    return;
  }
  if (sequence.private_marker == 0 && sequence.intermediates == "!" && final_byte == 'p') {
    screen.soft_reset();
  }
}

void TerminalEmulator::Impl::ansi_sequence(const ControlParams& params, char final_byte) {
  const auto count = static_cast<std::size_t>(params.count_or(0, 1));
  // Turns a 1-based parameter into a 0-based position: 5;10 with 'H' calls move_to(4, 9), and no
  // parameters give (0, 0). count_or must return at least 1 here, or the cast would turn -1 into a
  // huge index.
  const auto position = [&](std::size_t i) { return static_cast<std::size_t>(params.count_or(i, 1) - 1); };
  switch (final_byte) {
    case '@':
      screen.insert_characters(count);
      break;
    case 'A':
      screen.move_up(count);
      break;
    case 'B':
      screen.move_down(count);
      break;
    case 'C':
      screen.move_right(count);
      break;
    case 'D':
      screen.move_left(count);
      break;
    case 'E':
      screen.move_down(count);
      screen.carriage_return();
      break;
    case 'F':
      screen.move_up(count);
      screen.carriage_return();
      break;
    case 'G':
    case '`':
      screen.move_to_column(position(0));
      break;
    case 'H':
    case 'f':
      screen.move_to(position(0), position(1));
      break;
    case 'I':
      screen.tab_forward(count);
      break;
    case 'J':
      screen.erase_in_display(params.value_or(0, 0));
      break;
    case 'K':
      screen.erase_in_line(params.value_or(0, 0));
      break;
    case 'L':
      screen.insert_lines(count);
      break;
    case 'M':
      screen.delete_lines(count);
      break;
    case 'P':
      screen.delete_characters(count);
      break;
    case 'S':
      screen.scroll_up(count);
      break;
    case 'T':
      if (params.count <= 1) screen.scroll_down(count);  // five parameters: a mouse-tracking request
      break;
    case 'X':
      screen.erase_characters(count);
      break;
    case 'Z':
      screen.tab_backward(count);
      break;
    case 'a':
      // Relative move to the right: from reported column 5 a count of 3 gives 0-based column 7,
      // the eighth.
      screen.move_to_column(screen.reported_column() - 1 + count);
      break;
    case 'b':
      screen.repeat_last_character(count);
      break;
    case 'c':
      if (params.value_or(0, 0) == 0) reply(csi() + "?62;22c");
      break;
    case 'd':
      screen.move_to_row(position(0));
      break;
    case 'e':
      screen.move_down(count);
      break;
    case 'g':
      if (params.value_or(0, 0) == 0) screen.clear_tab_stop();
      if (params.value_or(0, 0) == 3) screen.clear_all_tab_stops();
      break;
    case 'h':
    case 'l':
      for (std::size_t i = 0; i < params.count; ++i) set_ansi_mode(params.values[i], final_byte == 'h');
      break;
    case 'm': {
      // Works on a copy, so parameters build on the current pen and the screen gets the result in
      // one step.
      Pen pen = screen.pen();
      apply_sgr(params, pen);
      screen.set_pen(pen);
      break;
    }
    case 'n':
      if (params.value_or(0, 0) == 5) reply(csi() + "0n");
      if (params.value_or(0, 0) == 6) {
        reply(csi() + std::to_string(screen.reported_row()) + ';' + std::to_string(screen.reported_column()) +
              'R');
      }
      break;
    case 'r':
      // A missing bottom margin means the last row: with 24 rows the default is 24, passed on as
      // 23.
      screen.set_margins(position(0),
                         static_cast<std::size_t>(params.count_or(1, static_cast<int>(screen.rows())) - 1));
      break;
    case 's':
      screen.save_cursor();
      break;
    case 'u':
      screen.restore_cursor();
      break;
    default:
      break;
  }
}

void TerminalEmulator::Impl::set_private_mode(int mode, bool on) {
  switch (mode) {
    case 6:
      screen.set_origin_mode(on);
      return;
    case 7:
      screen.set_autowrap(on);
      return;
    case 25:
      screen.set_cursor_visible(on);
      return;
    case 47:
      screen.use_alternate_screen(on);
      return;
    case 1047:
      // The clear must come before the switch, while the alternate screen is still active;
      // afterwards it would wipe the main one. The check does the same job when the main screen is
      // already showing.
      if (!on && screen.alternate_screen_active()) screen.clear_screen();
      screen.use_alternate_screen(on);
      return;
    case 1048:
      on ? screen.save_cursor() : screen.restore_cursor();
      return;
    case 1049:
      if (on) {
        // A repeated set does nothing; otherwise it would save the cursor again and clear what the
        // program has drawn.
        if (screen.alternate_screen_active()) return;
        screen.save_cursor();
        // Switch first and clear second, so the main screen's content survives. Leaving mirrors
        // this: back to the main screen, then restore the cursor saved there.
        screen.use_alternate_screen(true);
        screen.clear_screen();
      } else {
        if (!screen.alternate_screen_active()) return;
        screen.use_alternate_screen(false);
        screen.restore_cursor();
      }
      return;
    case kSynchronizedUpdateMode:
      on ? begin_synchronized_update() : end_synchronized_update();
      return;
    default:
      break;
  }
  if (std::find(std::begin(kReportedOnlyModes), std::end(kReportedOnlyModes), mode) ==
      std::end(kReportedOnlyModes))
    return;
  // Removing the mode before any push keeps the list free of duplicates when a mode is set twice.
  std::erase(reported_modes_set, mode);
  // The mouse modes are one setting, as in xterm: one replaces another, and
  // turning any off turns mouse reports off.
  if (is_mouse_reports_mode(mode)) std::erase_if(reported_modes_set, is_mouse_reports_mode);
  // With 1000 on, setting 1003 leaves only 1003, so a later query for 1000 answers 2, reset.
  if (on) reported_modes_set.push_back(mode);
}

void TerminalEmulator::Impl::set_ansi_mode(int mode, bool on) {
  if (mode == 4) screen.set_insert_mode(on);
}

int TerminalEmulator::Impl::private_mode_state(int mode) const {
  const auto state = [](bool on) { return on ? 1 : 2; };
  switch (mode) {
    case 6:
      return state(screen.origin_mode());
    case 7:
      return state(screen.autowrap());
    case 25:
      return state(screen.cursor_visible());
    case 47:
    case 1047:
    case 1049:
      return state(screen.alternate_screen_active());
    case kSynchronizedUpdateMode:
      return state(frozen.has_value());
    default:
      break;
  }
  // Unlisted modes answer 0, unknown, rather than 2, so a program can tell an unsupported mode
  // from one that is off.
  if (std::find(std::begin(kReportedOnlyModes), std::end(kReportedOnlyModes), mode) ==
      std::end(kReportedOnlyModes))
    return 0;
  return state(std::find(reported_modes_set.begin(), reported_modes_set.end(), mode) !=
               reported_modes_set.end());
}

int TerminalEmulator::Impl::ansi_mode_state(int mode) const {
  if (mode == 4) return screen.insert_mode() ? 1 : 2;
  if (mode == 20) return 2;  // new-line mode is never set
  return 0;
}

void TerminalEmulator::Impl::command_string(std::string_view text, std::string_view terminator) {
  // Titles, clipboard and the rest are dropped: only colours are kept, and
  // only colours are reported back.
  if (!apply_osc_color_command(text, overrides)) return;
  // Answers are built after the command has been applied, so they come from the overrides as it
  // left them.
  reply(answer_osc_color_queries(text, overrides, terminator));
}

void TerminalEmulator::Impl::device_control_string(std::string_view text) {
  if (!text.starts_with("$q")) return;
  // The setting asked for is named by the final characters of the sequence that sets it. For 'r'
  // the 0-based margins go back 1-based: rows 0 to 23 are reported as 1;24r. Settings other than
  // these two get the 0$r form.
  const std::string_view setting = text.substr(2);
  const std::string dcs = eight_bit_controls ? "\x90" : "\x1bP";
  const std::string st = eight_bit_controls ? "\x9c" : "\x1b\\";
  if (setting == "m") {
    reply(dcs + "1$r" + sgr_report(screen.pen()) + 'm' + st);
  } else if (setting == "r") {
    reply(dcs + "1$r" + std::to_string(screen.margin_top() + 1) + ';' +
          std::to_string(screen.margin_bottom() + 1) + 'r' + st);
  } else {
    reply(dcs + "0$r" + st);
  }
}

void TerminalEmulator::Impl::reply(std::string_view answer) {
  // Split into single answers for the check: one command may ask several things.
  while (!answer.empty()) {
    // The search starts at 1 to pass over the introducer that opens the current answer. With no
    // further one found, `next` is npos and substr takes all that is left.
    std::size_t next = answer.find("\x1b]", 1);
    const std::string_view one = answer.substr(0, next);
    // An answer is kept whole or dropped whole, so the child never gets half a sequence. After one
    // is dropped for size, a shorter one may still fit.
    if (replies.size() + one.size() <= kReplyLimit && is_sendable_terminal_reply(one)) replies.append(one);
    answer.remove_prefix(one.size());
  }
}

std::optional<std::size_t> TerminalEmulator::Impl::scrollback_index(std::size_t line) const {
  if (!frozen) return line;
  // Lines dropped from the full scrollback since the update began are gone.
  const std::uint64_t moved = screen.scrollback().dropped_rows() - frozen->scrollback_dropped;
  if (line < moved) return std::nullopt;
  return line - moved;
}

bool TerminalEmulator::Impl::row_continues(std::size_t row) const {
  // The `wrapped` flag sits on the upper row of a pair, so a row's answer comes from the row
  // before it. Row 0 has to look to the scrollback, which never runs on into the alternate screen.
  if (row > 0) return shown_row(row - 1).wrapped;
  if (frozen) return frozen->top_row_continues;
  return !screen.alternate_screen_active() && screen.scrollback().newest_continues();
}

void TerminalEmulator::Impl::begin_synchronized_update() {
  // A second begin keeps the first copy and its starting byte count, so repeated begins cannot put
  // off the limit checked in feed.
  if (frozen) return;
  const ScreenRows& rows = screen.screen();
  FrozenView view;
  view.rows.reserve(rows.rows());
  for (std::size_t row = 0; row < rows.rows(); ++row) view.rows.push_back(rows[row]);
  view.cursor = screen.cursor();
  view.alternate_screen = screen.alternate_screen_active();
  view.scrollback_lines = screen.scrollback().row_count();
  view.scrollback_dropped = screen.scrollback().dropped_rows();
  view.started_at = parser.bytes_consumed();
  // Must be read before `frozen` is set: row_continues(0) would otherwise return the stored flag
  // instead of looking at the live scrollback.
  view.top_row_continues = row_continues(0);
  frozen = std::move(view);
}

TerminalEmulator::TerminalEmulator(std::size_t columns, std::size_t rows, std::size_t scrollback_limit,
                                   std::size_t synchronized_update_limit)
    : impl_(std::make_unique<Impl>(clamp_terminal_size(columns, rows), scrollback_limit,
                                   synchronized_update_limit)) {}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to destroy it.
TerminalEmulator::~TerminalEmulator() = default;
TerminalEmulator::TerminalEmulator(TerminalEmulator&&) noexcept = default;
TerminalEmulator& TerminalEmulator::operator=(TerminalEmulator&&) noexcept = default;

void TerminalEmulator::feed(std::string_view bytes) {
  impl_->parser.feed(bytes, *impl_);
  // An update that never ends must not hide the screen for good.
  if (impl_->frozen &&
      impl_->parser.bytes_consumed() - impl_->frozen->started_at > impl_->synchronized_update_limit) {
    // The limit is checked once the whole chunk is parsed, so an update can overrun it by up to
    // one chunk. Reads then show the live screen, and a later end sequence has no effect.
    impl_->end_synchronized_update();
  }
}

// Leaves the queue empty, so an answer is handed out once and the room under kReplyLimit is free
// again.
std::string TerminalEmulator::take_replies() { return std::exchange(impl_->replies, {}); }

void TerminalEmulator::resize(std::size_t columns, std::size_t rows) {
  const TerminalSize size = clamp_terminal_size(columns, rows);
  if (size.columns == impl_->screen.columns() && size.rows == impl_->screen.rows()) return;
  // The frozen rows have the old size, while columns() and rows() report the live one, so a copy
  // kept across a resize would no longer fit. A call with the current size returns above and
  // leaves the update open.
  impl_->end_synchronized_update();
  impl_->screen.resize(size.columns, size.rows);
}

bool TerminalEmulator::synchronized_update_pending() const { return impl_->frozen.has_value(); }

bool TerminalEmulator::bracketed_paste() const { return impl_->private_mode_state(kBracketedPasteMode) == 1; }

std::size_t TerminalEmulator::columns() const { return impl_->screen.columns(); }

std::size_t TerminalEmulator::rows() const { return impl_->screen.rows(); }

std::size_t TerminalEmulator::scrollback_lines() const {
  // During an update the old count holds, so lines scrolled off since then stay out of the
  // numbering and the screen's first line keeps its number.
  return impl_->frozen ? impl_->frozen->scrollback_lines : impl_->screen.scrollback().row_count();
}

std::uint64_t TerminalEmulator::lines_dropped() const {
  // Inside an update the lines keep the numbers they had when it began.
  return impl_->frozen ? impl_->frozen->scrollback_dropped : impl_->screen.scrollback().dropped_rows();
}

void TerminalEmulator::read_line(std::size_t line, std::vector<GridCell>& cells) const {
  const std::size_t scrollback_size = scrollback_lines();
  if (line < scrollback_size) {
    const std::optional<std::size_t> index = impl_->scrollback_index(line);
    if (!index) {
      // The line was dropped during the update; a blank row of full width keeps the promise of
      // exactly columns() cells.
      cells.assign(columns(), GridCell{});
      return;
    }
    impl_->screen.scrollback().read_row(*index, cells);
    return;
  }
  cells = impl_->shown_row(line - scrollback_size).cells;
}

std::uint64_t TerminalEmulator::line_generation(std::size_t line) const {
  const std::size_t scrollback_size = scrollback_lines();
  if (line < scrollback_size) {
    const std::optional<std::size_t> index = impl_->scrollback_index(line);
    // A dropped line gets stamp 0 to go with the blank cells read_line gives for it.
    return index ? impl_->screen.scrollback().row_generation(*index) : 0;
  }
  const std::size_t row = line - scrollback_size;
  // If the row above starts to wrap into this one, this row's generation stays the same, but the
  // added top bit changes the stamp and tells a renderer to look again.
  return impl_->shown_row(row).generation | (impl_->row_continues(row) ? kContinuesStamp : 0);
}

bool TerminalEmulator::line_continues_above(std::size_t line) const {
  const std::size_t scrollback_size = scrollback_lines();
  if (line < scrollback_size) {
    const std::optional<std::size_t> index = impl_->scrollback_index(line);
    return index && impl_->screen.scrollback().row_continues(*index);
  }
  return impl_->row_continues(line - scrollback_size);
}

TerminalGrid::StoredLine TerminalEmulator::stored_line(std::size_t line) const {
  const std::size_t scrollback_size = scrollback_lines();
  if (line < scrollback_size) {
    const std::optional<std::size_t> index = impl_->scrollback_index(line);
    // An empty result offers neither form, so the caller has to use read_line, which handles
    // dropped lines.
    if (!index) return {};
    const auto packed = impl_->screen.scrollback().packed_row(*index);
    if (!packed) return {};
    return {.packed = packed->line, .wraps = packed->wraps, .row = packed->row, .cells = {}};
  }
  // A span over the row's own cells, in the frozen copy or the live screen. It dangles once that
  // row changes or the update ends.
  return {.packed = std::nullopt,
          .wraps = false,
          .row = 0,
          .cells = impl_->shown_row(line - scrollback_size).cells};
}

GridCursor TerminalEmulator::cursor() const {
  return impl_->frozen ? impl_->frozen->cursor : impl_->screen.cursor();
}

const ColorOverrides& TerminalEmulator::color_overrides() const { return impl_->overrides; }

bool TerminalEmulator::alternate_screen() const {
  return impl_->frozen ? impl_->frozen->alternate_screen : impl_->screen.alternate_screen_active();
}

InputModes TerminalEmulator::input_modes() const {
  InputModes modes{.application_keypad = impl_->application_keypad};
  // The list holds at most one mouse report mode, so its order does not affect the result. Mode
  // 1006 is a separate flag and can be on while mouse_reports keeps its default.
  for (const int mode : impl_->reported_modes_set) {
    if (mode == 1) modes.application_cursor_keys = true;
    if (is_mouse_reports_mode(mode)) modes.mouse_reports = mode;
    if (mode == 1006) modes.mouse_sgr = true;
  }
  return modes;
}

}  // namespace brovanthe
