#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8_text.h"
#include "terminal_core/emulator_model/terminal_emulator.h"
#include "terminal_core/emulator_model/terminal_palette.h"
#include "test_support/temp_dir.h"
#include "test_support/tmux_server.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kColumns = 120;  // the size of TmuxServer's panes
constexpr std::size_t kRows = 32;

// What capture-pane -e shows of a cell: its character, final colours and attributes.
struct CellLook {
  std::string text;
  Rgb fg{};
  Rgb bg{};
  CellAttributes attributes;

  bool operator==(const CellLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CellLook& look) {
  const CellAttributes& a = look.attributes;
  return out << fmt::format("'{}' fg {},{},{} bg {},{},{} b{} f{} i{} u{} r{} h{} s{}", look.text, look.fg[0],
                            look.fg[1], look.fg[2], look.bg[0], look.bg[1], look.bg[2], a.bold, a.faint,
                            a.italic, a.underline != UnderlineStyle::none, a.inverse, a.hidden, a.strikeout);
}

struct Screen {
  std::vector<std::vector<CellLook>> rows;  // each up to its last character that is not a space
  std::size_t cursor_row = 0;
  std::size_t cursor_column = 0;
  bool cursor_hidden = false;
};

// The rows of a grid's screen as looks. Underline styles count as one: -e shows one.
Screen screen_of(const TerminalEmulator& emulator) {
  Screen screen;
  std::vector<GridCell> cells;
  for (std::size_t row = 0; row < emulator.rows(); ++row) {
    emulator.read_line(emulator.scrollback_lines() + row, cells);
    std::vector<CellLook> looks;
    std::size_t end = 0;
    for (const GridCell& cell : cells) {
      if (cell.width == CellWidth::wide_spacer) continue;
      CellLook look;
      if (cell.width == CellWidth::leading_wide_spacer) {
        look.text = " ";
      } else {
        for (std::size_t i = 0; i < cell.char_count; ++i) append_utf8(look.text, cell.chars[i]);
      }
      look.fg = resolve_cell_color(ColorOverrides{}, cell.fg, true);
      look.bg = resolve_cell_color(ColorOverrides{}, cell.bg, false);
      look.attributes = cell.attributes;
      if (look.attributes.underline != UnderlineStyle::none)
        look.attributes.underline = UnderlineStyle::single;
      looks.push_back(look);
      if (look.text != " ") end = looks.size();
    }
    looks.resize(end);
    screen.rows.push_back(std::move(looks));
  }
  const GridCursor cursor = emulator.cursor();
  screen.cursor_row = static_cast<std::size_t>(cursor.line);
  screen.cursor_column = cursor.column;
  screen.cursor_hidden = cursor.hidden;
  return screen;
}

// tmux's view of the same bytes: capture-pane -e read back through an emulator.
Screen tmux_screen(const fs::path& bytes_file) {
  test_support::TmuxServer tmux;
  const bool played =
      tmux.new_session("stty -opost -echo; cat " + test_support::shell_quoted(bytes_file.string()) +
                       "; tmux wait-for -S played; exec sleep 600") &&
      tmux.run("wait-for played");
  EXPECT_TRUE(played) << "tmux did not play " << bytes_file;
  const std::string captured = tmux.output("capture-pane -p -e");
  std::istringstream lines(captured);
  // -e marks line-drawing characters with SO and SI.
  std::string replay = "\x1b)0";
  std::string line;
  for (std::size_t row = 1; row <= kRows && std::getline(lines, line); ++row) {
    replay += fmt::format("\x1b[{};1H", row) + line;
  }
  TerminalEmulator reader(kColumns, kRows, 0);
  reader.feed(replay);
  Screen screen = screen_of(reader);
  std::istringstream cursor(tmux.display("#{cursor_x} #{cursor_y} #{cursor_flag}"));
  int visible = 1;
  cursor >> screen.cursor_column >> screen.cursor_row >> visible;
  screen.cursor_hidden = visible == 0;
  return screen;
}

void expect_same_screen(const std::string& name, const std::string& bytes, const fs::path& bytes_file) {
  TerminalEmulator emulator(kColumns, kRows);
  emulator.feed(bytes);
  const Screen ours = screen_of(emulator);
  const Screen theirs = tmux_screen(bytes_file);
  for (std::size_t row = 0; row < kRows; ++row) {
    EXPECT_EQ(ours.rows[row], theirs.rows[row]) << name << ", row " << row;
  }
  EXPECT_EQ(ours.cursor_hidden, theirs.cursor_hidden) << name;
  if (!ours.cursor_hidden) {
    EXPECT_EQ(ours.cursor_row, theirs.cursor_row) << name;
    EXPECT_EQ(ours.cursor_column, theirs.cursor_column) << name;
  }
}

// Scripts of the features programs use, each ending where its screen tells.
const std::pair<const char*, std::string> kScripts[] = {
    {"attributes",
     "plain \x1b[1mbold\x1b[22m \x1b[2mfaint\x1b[22m \x1b[3mitalic\x1b[23m "
     "\x1b[4munder\x1b[4:3mcurly\x1b[24m "
     "\x1b[7minverse\x1b[27m \x1b[9mstrike\x1b[29m \x1b[8mhidden\x1b[28m end\r\n"},
    {"colours",
     "\x1b[31mred\x1b[91mbright\x1b[38;5;9mindexed9\x1b[38;5;196mcube\x1b[38;5;244mgrey"
     "\x1b[38;2;10;20;30mdirect\x1b[48;5;17mbg\x1b[48:2::1:2:3mcolon\x1b[0m\r\n\x1b[44m  \x1b[0mafter"},
    {"wide and combining", "\xe4\xb8\xad\xe6\x96\x87 e\xcc\x81 done\r\n" + std::string(119, 'x') +
                               "\xe4\xb8\xad"
                               "after"},
    {"wrapping",
     "\x1b[3;1H"
     "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
     "5678901234567890123456789012345678901234567890\x1b[?7l\r\n" +
         std::string(130, 'y')},
    {"editing",
     "abcdefghij\x1b[1;3H\x1b[2P\x1b[1;5H\x1b[3@\x1b[2;1Hline2\x1b[3;1Hline3\x1b[2;1H\x1b[L"
     "\x1b[5;1Hkeep\x1b[4;1H\x1b[M\x1b[1;8H\x1b[2X\x1b[6;1Hz\x1b[4hINS\x1b[4l\x1b[1K"},
    {"regions and origin",
     "\x1b[5;10r\x1b[?6h\x1b[1;1Htop of region\x1b[20;1Hbottom\n\n\nscrolled"
     "\x1b[?6l\x1b[r\x1b[12;1H\x1bMup"},
    {"tabs and line drawing", "a\tb\tc\x1b[3g\x1b[1;20H\x1bH\r\tT\r\n\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B ok"},
    {"alternate screen", "main text\x1b[?1049h\x1b[Halternate\x1b[5;5Hin\x1b[?1049l back\x1b[?25l"},
};

TEST(TmuxDifferentialTest, ScriptsShowAsInTmux) {
  test_support::TempDir folder;
  for (const auto& [name, script] : kScripts) {
    const fs::path file = folder.path() / "script.bytes";
    std::ofstream(file, std::ios::binary) << script;
    expect_same_screen(name, script, file);
  }
}

// What vim, less, top and nano wrote to a 120 x 32 terminal (recorded by
// recordings/record.py), played into both. nano ends on a search's match,
// the cursor hidden while the match is lit.
TEST(TmuxDifferentialTest, FullScreenProgramsShowAsInTmux) {
  for (const char* program : {"vim", "less", "top", "nano"}) {
    const fs::path file = fs::path(BROVANTHE_RECORDINGS_DIR) / (std::string(program) + ".bytes");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << file;
    expect_same_screen(program, bytes, file);
  }
}

// Every line as text, scrollback first, trailing spaces cut, as capture-pane -p -S - gives them.
std::vector<std::string> all_lines_of(const TerminalEmulator& emulator) {
  std::vector<std::string> lines;
  std::vector<GridCell> cells;
  for (std::size_t line = 0; line < emulator.total_lines(); ++line) {
    emulator.read_line(line, cells);
    std::string text;
    for (const GridCell& cell : cells) {
      if (cell.width == CellWidth::wide_spacer) continue;
      if (cell.width == CellWidth::leading_wide_spacer) {
        text += ' ';
        continue;
      }
      for (std::size_t i = 0; i < cell.char_count; ++i) append_utf8(text, cell.chars[i]);
    }
    lines.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return lines;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  return lines;
}

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Output of a few screens: long lines that wrap, short ones, lines ended
// exactly at the edge, colours, combining marks, wide characters.
std::string mixed_output(std::size_t lines) {
  std::string out;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string number = std::to_string(i);
    switch (i % 5) {
      case 0:
        out += number + " " + repeated("word ", 22) + "end\r\n";  // 110 and more
        break;
      case 1:
        out += "\x1b[32m" + number + "\x1b[0m short\r\n";
        break;
      case 2:
        out += number + repeated("-=", 80) + "|\r\n";
        break;
      case 3:
        out += number + " cafe\xcc\x81 " + repeated("\xe4\xb8\xad", 45) + "\r\n";
        break;
      default:
        out += number + repeated(".", 119 - number.size()) + "\r\n";
        break;
    }
  }
  return out + "$ ";
}

struct Size {
  std::size_t columns;
  std::size_t rows;
};

struct ResizeCase {
  const char* name;
  std::size_t columns;  // at the start, of kRows rows
  std::string script;
  std::vector<Size> sizes;  // resized to in turn
};

// What a program shows when it starts: a banner whose first line is longer
// than a narrow pane, a few short lines, and its prompt, the screen below empty.
std::string banner() {
  return repeated("Started in " + std::string("/home/user/project") + " ", 5) + "(--approval-mode yolo)\r\n" +
         "\x1b[1mTips\x1b[0m\r\n1. Ask questions\r\n2. " + repeated("\xe4\xb8\xad", 50) + "\r\n\r\n> ";
}

const ResizeCase kResizeCases[] = {
    {"120, 60, 120", 120, mixed_output(60), {{60, kRows}, {120, kRows}}},
    {"80, 33, 200", 80, mixed_output(60), {{33, kRows}, {200, kRows}}},
    {"cleared as `clear` does, the history with the screen",
     120,
     mixed_output(60) + "\x1b[H\x1b[2J\x1b[3J$ ",
     {{60, kRows}, {120, kRows}}},
    {"a wide character at the edge",
     120,
     repeated("x", 59) + "\xe4\xb8\xad" + repeated("y", 58) + "\xe4\xb8\xad\xe4\xb8\xad" + "z\r\n" +
         repeated("\xe4\xb8\xad", 70) + "\r\nafter",
     {{60, kRows}, {59, kRows}, {61, kRows}, {120, kRows}}},
    {"rows and columns together", 120, mixed_output(60), {{60, 20}, {120, 40}, {33, 10}, {200, 50}}},
    {"a banner, as a new pane is sized",
     120,
     banner(),
     {{80, 24}, {60, 40}, {100, 20}, {40, 8}, {120, 32}, {20, 12}, {90, 45}}},
};

// Every line, the trailing blank ones left out.
std::vector<std::string> without_trailing_blank_lines(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The lines and the cursor's place among them after each resize of a session
// that printed the script, against tmux's resize of the same pane. Where
// tmux moves the top rows into the history while blank rows stay below the
// cursor, the blank rows make room instead: the history is never longer
// than tmux's, and is as long whenever tmux's screen is full.
TEST(TmuxDifferentialTest, ResizedLinesRewrapAsInTmux) {
  test_support::TempDir folder;
  for (const ResizeCase& c : kResizeCases) {
    const fs::path file = folder.path() / "script.bytes";
    std::ofstream(file, std::ios::binary) << c.script;
    test_support::TmuxServer tmux;
    ASSERT_TRUE(tmux.new_session("tmux wait-for go; stty -opost -echo; cat " +
                                 test_support::shell_quoted(file.string()) +
                                 "; tmux wait-for -S played; exec sleep 600") &&
                tmux.run(fmt::format("resize-window -x {} -y {}", c.columns, kRows)) &&
                tmux.run("wait-for -S go") && tmux.run("wait-for played"))
        << c.name;
    TerminalEmulator emulator(c.columns, kRows);
    emulator.feed(c.script);
    for (const Size size : c.sizes) {
      ASSERT_TRUE(tmux.run(fmt::format("resize-window -x {} -y {}", size.columns, size.rows))) << c.name;
      emulator.resize(size.columns, size.rows);
      const std::string at = fmt::format("{}, at {} x {}", c.name, size.columns, size.rows);
      const std::vector<std::string> theirs =
          without_trailing_blank_lines(split_lines(tmux.output("capture-pane -p -S -")));
      const std::vector<std::string> ours = without_trailing_blank_lines(all_lines_of(emulator));
      EXPECT_EQ(ours.size(), theirs.size()) << at;
      for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        EXPECT_EQ(ours[i], theirs[i]) << at << ", line " << i;
      }
      std::istringstream cursor(tmux.display("#{cursor_x} #{cursor_y} #{history_size}"));
      std::size_t column = 0;
      std::size_t row = 0;
      std::size_t history = 0;
      cursor >> column >> row >> history;
      const std::size_t our_history = emulator.scrollback_lines();
      EXPECT_EQ(our_history + static_cast<std::size_t>(emulator.cursor().line), history + row) << at;
      EXPECT_EQ(emulator.cursor().column, column) << at;
      EXPECT_LE(our_history, history) << at;
      const bool tmux_screen_full = theirs.size() >= history + size.rows || row + 1 == size.rows;
      if (tmux_screen_full) {
        EXPECT_EQ(our_history, history) << at;
      }
    }
  }
}

}  // namespace
}  // namespace brovanthe
