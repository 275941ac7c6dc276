#include "terminal_core/emulator_model/terminal_emulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal_core/emulator_model/grid_reading.h"
#include "terminal_core/emulator_model/terminal_size.h"

namespace brovanthe {
namespace {

using test_support::all_line_texts;
using test_support::line_text;
using test_support::read_cells;
using test_support::text_cell;

GridCell styled(GridCell cell, void (*apply)(GridCell&)) {
  apply(cell);
  return cell;
}

struct CellCase {
  const char* name;
  std::vector<std::string> chunks;  // fed one call each
  std::size_t row;
  std::size_t column;
  GridCell expected;
};

// What the output puts into the grid.
TEST(TerminalEmulatorTest, CellsReflectTheOutput) {
  const CellCase cases[] = {
      {"plain character", {"A"}, 0, 0, text_cell(U"A")},
      {"SGR 31 is named red",
       {"\x1b[31mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.fg = GridColor::named(1); })},
      {"SGR 91 is named bright red",
       {"\x1b[91mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.fg = GridColor::named(9); })},
      {"SGR 38;5;9 is indexed, apart from 91",
       {"\x1b[38;5;9mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.fg = GridColor::indexed(9); })},
      {"SGR 38;5;196 is indexed",
       {"\x1b[38;5;196mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.fg = GridColor::indexed(196); })},
      {"SGR 48;5;244 is an indexed background",
       {"\x1b[48;5;244mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.bg = GridColor::indexed(244); })},
      {"truecolor foreground",
       {"\x1b[38;2;1;2;3mA"},
       0,
       0,
       styled(text_cell(U"A"),
              [](GridCell& c) {
                c.fg = GridColor::direct({1, 2, 3});
              })},
      {"truecolor background",
       {"\x1b[48;2;250;128;0mA"},
       0,
       0,
       styled(text_cell(U"A"),
              [](GridCell& c) {
                c.bg = GridColor::direct({250, 128, 0});
              })},
      {"SGR 39 and 49 restore the defaults", {"\x1b[31;42m\x1b[39;49mA"}, 0, 0, text_cell(U"A")},
      {"bold italic inverse strikeout",
       {"\x1b[1;3;7;9mA"},
       0,
       0,
       styled(text_cell(U"A"),
              [](GridCell& c) {
                c.attributes.bold = c.attributes.italic = c.attributes.inverse = c.attributes.strikeout =
                    true;
              })},
      {"SGR 4 single underline",
       {"\x1b[4mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.attributes.underline = UnderlineStyle::single; })},
      {"SGR 21 double underline",
       {"\x1b[21mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.attributes.underline = UnderlineStyle::double_line; })},
      {"SGR 4:3 curly underline",
       {"\x1b[4:3mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.attributes.underline = UnderlineStyle::curly; })},
      {"faint and concealed",
       {"\x1b[2;8mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.attributes.faint = c.attributes.hidden = true; })},
      {"SGR 0 resets everything", {"\x1b[1;4;31;44m\x1b[0mA"}, 0, 0, text_cell(U"A")},
      {"wide character",
       {"\xe4\xb8\xad"},
       0,
       0,
       styled(text_cell(U"\u4e2d"), [](GridCell& c) { c.width = CellWidth::wide; })},
      {"right half of a wide character",
       {"\xe4\xb8\xad"},
       0,
       1,
       styled(GridCell{}, [](GridCell& c) { c.width = CellWidth::wide_spacer; })},
      {"combining character joins its base", {"e\xcc\x81x"}, 0, 0, text_cell(U"e\u0301")},
      {"character after a combined one", {"e\xcc\x81x"}, 0, 1, text_cell(U"x")},
      {"UTF-8 split between reads", {"\xc3", "\xa9"}, 0, 0, text_cell(U"\u00e9")},
      {"escape sequence split between reads",
       {"\x1b[3", "1mA"},
       0,
       0,
       styled(text_cell(U"A"), [](GridCell& c) { c.fg = GridColor::named(1); })},
      {"cursor position report leaves the grid alone", {"\x1b[6nA"}, 0, 0, text_cell(U"A")},
      {"device attributes query leaves the grid alone", {"\x1b[cA"}, 0, 0, text_cell(U"A")},
      {"window title is ignored",
       {"\x1b]0;my title\x07"
        "A"},
       0,
       0,
       text_cell(U"A")},
      {"line feed and carriage return", {"ab\r\ncd"}, 1, 1, text_cell(U"d")},
      {"an erased cell is a default blank", {"\x1b[41mab\x1b[0m\x1b[1K"}, 0, 0, GridCell{}},
  };
  for (const CellCase& c : cases) {
    TerminalEmulator emulator(10, 4);
    for (const std::string& chunk : c.chunks) emulator.feed(chunk);
    EXPECT_EQ(read_cells(emulator, c.row)[c.column], c.expected) << c.name;
  }
}

// Whole characters are decoded apart from those split between reads: both
// must read alike, malformed ones as U+FFFD each as the byte stream shows it.
TEST(TerminalEmulatorTest, Utf8ReadsAlikeWholeOrAByteAtATime) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text;  // line 0 as read
  } cases[] = {
      {"two, three and four bytes", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80x", "\u00e9\u4e2d\U0001F600x"},
      {"overlong", "\xe0\x80\xafx", "\uFFFDx"},
      {"a surrogate", "\xed\xa0\x80x", "\uFFFDx"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80x", "\uFFFDx"},
      {"cut short by ASCII", "\xe4\xb8x", "\uFFFDx"},
      {"cut short by another lead", "\xe4\xc3\xa9", "\uFFFD\u00e9"},
      {"a lone continuation and an invalid lead", "\x80\xc0\xf5x", "\uFFFD\uFFFD\uFFFDx"},
      {"cut short by CAN", "\xe4\xb8\x18x", "\uFFFDx"},
      {"cut short by an escape sequence", "\xe4\x1b[31mx", "\uFFFDx"},
  };
  for (const auto& c : cases) {
    TerminalEmulator whole(20, 2);
    whole.feed(c.bytes);
    TerminalEmulator bytewise(20, 2);
    for (const char byte : c.bytes) bytewise.feed(std::string_view(&byte, 1));
    EXPECT_EQ(line_text(whole, 0), c.text) << c.name;
    EXPECT_EQ(all_line_texts(bytewise), all_line_texts(whole)) << c.name;
  }
}

// Control sequences are taken a piece at a time where a read holds them (ESC [
// at once, the parameters in one loop): split anywhere, byte by byte or whole,
// they leave the same grid and cursor, the odd ones too.
TEST(TerminalEmulatorTest, ControlSequencesReadAlikeWholeOrSplitAnywhere) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"colours and attributes", "a\x1b[1;31;44mb\x1b[0mc\x1b[38;5;123;48;2;1;2;3md"},
      {"sub-parameters", "\x1b[4:3ma\x1b[38:2::10:20:30mb\x1b[58:5:9mc"},
      {"absent and zero parameters", "\x1b[3;5Ha\x1b[;7Hb\x1b[Hc\x1b[0;0Hd\x1b[2;Ce"},
      {"a private marker", "\x1b[?7labcdefghijklmn\x1b[?7h\x1b[?25l"},
      {"an intermediate", "\x1b[1 qa\x1b[0 qb\x1b[1;2$pc"},
      {"a parameter byte after an intermediate", "\x1b[1 2qa\x1b[31mb"},
      {"ESC restarts a sequence", "\x1b[31\x1b[1ma\x1b\x1b[32mb"},
      {"CAN and SUB abort one", "\x1b[3\x18xa\x1b[4\x1a-b"},
      {"a control inside one", "\x1b[3\n1ma\x1b[1\r;4mb"},
      {"huge and many parameters",
       "\x1b[99999999999ma\x1b[1;2;3;4;5;6;7;8;9;1;2;3;4;5;6;7;8;9;1;2;3;4;5;6;7;8;9;1;2;3;4;5;6;7;31mb"},
      {"edits", "abcdef\x1b[3D\x1b[2@X\x1b[1P\x1b[2K\x1b[1;2r\x1b[5S\x1b[rY"},
      {"ESC then a byte other than [", "\x1b(0qq\x1b(Ba\x1bMb\x1b=c\x1b>"},
  };
  const auto state_of = [](const TerminalEmulator& emulator) {
    std::vector<std::vector<GridCell>> lines;
    for (std::size_t line = 0; line < emulator.total_lines(); ++line)
      lines.push_back(read_cells(emulator, line));
    return std::pair(lines, emulator.cursor());
  };
  for (const auto& c : cases) {
    TerminalEmulator whole(10, 4);
    whole.feed(c.bytes);
    const auto expected = state_of(whole);
    TerminalEmulator bytewise(10, 4);
    for (const char byte : c.bytes) bytewise.feed(std::string_view(&byte, 1));
    EXPECT_TRUE(state_of(bytewise) == expected) << c.name << ", byte by byte";
    for (std::size_t at = 1; at < c.bytes.size(); ++at) {
      TerminalEmulator split(10, 4);
      split.feed(std::string_view(c.bytes).substr(0, at));
      split.feed(std::string_view(c.bytes).substr(at));
      EXPECT_TRUE(state_of(split) == expected) << c.name << ", split at " << at;
    }
  }
}

// Printable ASCII is read ahead in words: a run ends at the first other
// byte, wherever in a word it falls.
TEST(TerminalEmulatorTest, PrintableRunsEndAtTheFirstOtherByte) {
  const struct {
    const char* name;
    std::string bytes;
    std::string shown;
  } enders[] = {
      {"DEL", "\x7f", ""},
      {"a C0 control", "\x1f", ""},
      {"a two-byte character", "\xc3\xa9", "\u00e9"},
      {"an escape", "\x1b[1m", ""},
      {"a lone continuation", "\x80", "\uFFFD"},
  };
  for (const auto& ender : enders) {
    for (std::size_t before = 0; before < 18; ++before) {
      TerminalEmulator emulator(40, 2);
      emulator.feed(std::string(before, 'a') + ender.bytes + "zzz");
      EXPECT_EQ(line_text(emulator, 0), std::string(before, 'a') + ender.shown + "zzz")
          << ender.name << " after " << before;
    }
  }
}

TEST(TerminalEmulatorTest, EveryLineHasTheColumnCount) {
  TerminalEmulator emulator(7, 3, 10);
  emulator.feed("1\r\n2\r\n3\r\n4\r\n5");
  ASSERT_EQ(emulator.total_lines(), 5u);
  for (std::size_t line = 0; line < emulator.total_lines(); ++line) {
    EXPECT_EQ(read_cells(emulator, line).size(), 7u) << "line " << line;
  }
}

TEST(TerminalEmulatorTest, CursorFollowsTheOutput) {
  struct Case {
    const char* name;
    std::string input;
    GridCursor expected;
  };
  const Case cases[] = {
      {"fresh screen", "", {0, 0, false}},
      {"after text", "ab", {0, 2, false}},
      {"explicit position", "\x1b[3;5H", {2, 4, false}},
      {"switched off", "ab\x1b[?25l", {0, 2, true}},
      {"switched back on", "\x1b[?25l\x1b[?25h", {0, 0, false}},
      {"on the right half of a wide character", "\xe4\xb8\xad\x1b[1;2H", {0, 0, false}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(10, 4);
    emulator.feed(c.input);
    EXPECT_EQ(emulator.cursor(), c.expected) << c.name;
  }
}

std::string numbered_lines(int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) out += (i == first ? "" : "\r\n") + std::to_string(i);
  return out;
}

TEST(TerminalEmulatorTest, ScrollbackKeepsTheNewestLinesInOrderUpToItsLimit) {
  TerminalEmulator emulator(10, 3, 5);
  emulator.feed(numbered_lines(1, 20));
  EXPECT_EQ(emulator.scrollback_lines(), 5u);
  EXPECT_EQ(all_line_texts(emulator),
            (std::vector<std::string>{"13", "14", "15", "16", "17", "18", "19", "20"}));
}

// Numbered lines make the count plain: line n shows the number n + 1 of a
// history that kept everything, so the top line shows the count plus one.
TEST(TerminalEmulatorTest, LinesDroppedFromTheTopAreCounted) {
  struct Case {
    const char* name;
    std::size_t scrollback_limit;
    std::string script;
    std::uint64_t dropped;
  };
  const Case cases[] = {
      {"below the limit", 100, numbered_lines(1, 20), 0},
      {"each line past the limit drops one", 5, numbered_lines(1, 20), 12},
      {"no room at all", 0, numbered_lines(1, 20), 17},
      {"a clear of the history drops all of it", 100, numbered_lines(1, 20) + "\x1b[3J", 17},
      {"a clear after the limit", 5, numbered_lines(1, 20) + "\x1b[3J", 17},
      {"an update holds the numbers it began with", 5,
       numbered_lines(1, 20) + "\x1b[?2026h\r\n" + numbered_lines(21, 25), 12},
      {"… until it ends", 5,
       numbered_lines(1, 20) + "\x1b[?2026h\r\n" + numbered_lines(21, 25) + "\x1b[?2026l", 17},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(10, 3, c.scrollback_limit);
    emulator.feed(c.script);
    EXPECT_EQ(emulator.lines_dropped(), c.dropped) << c.name;
    // Inside an update the lines dropped since it began read blank.
    if (!emulator.synchronized_update_pending()) {
      EXPECT_EQ(line_text(emulator, 0), std::to_string(c.dropped + 1)) << c.name;
    }
  }
}

TEST(TerminalEmulatorTest, ScrollbackWithNoRoomKeepsNothing) {
  TerminalEmulator emulator(10, 3, 0);
  emulator.feed(numbered_lines(1, 20));
  EXPECT_EQ(all_line_texts(emulator), (std::vector<std::string>{"18", "19", "20"}));
}

TEST(TerminalEmulatorTest, ScrolledOffLinesKeepEveryCell) {
  TerminalEmulator emulator(12, 2, 10);
  emulator.feed(
      "\x1b[1;31;48;5;200mab\x1b[0m \xe4\xb8\xad"
      "e\xcc\x81\x1b[4:3;38;2;9;8;7mZ\x1b[0m\x1b[44m  \x1b[0m");
  const std::vector<GridCell> before = read_cells(emulator, 0);
  emulator.feed("\r\n\r\n\r\n");
  ASSERT_EQ(emulator.scrollback_lines(), 2u);
  EXPECT_EQ(read_cells(emulator, 0), before);
}

// Clearing a row and packing it skip the cells past the last one written:
// every edit that writes further, or leaves coloured blanks, must be kept.
TEST(TerminalEmulatorTest, ScrolledOffLinesKeepEveryCellAfterEachEdit) {
  struct Case {
    const char* name;
    std::string script;      // written from the top left corner
    std::size_t taller = 0;  // rows to resize to afterwards, if any
  };
  const Case cases[] = {
      {"coloured erase to the end of the line", "ab\x1b[44m\x1b[K"},
      {"coloured erase of characters", "\x1b[5G\x1b[41m\x1b[3X"},
      {"erase of characters in the default colours", "abcdefghijkl\x1b[5G\x1b[3X"},
      {"inserted characters push text to the right", "abcdefghij\x1b[1G\x1b[3@"},
      {"coloured inserted characters", "abc\x1b[1G\x1b[42m\x1b[2@"},
      {"coloured deleted characters", "abcdef\x1b[2G\x1b[43m\x1b[2P"},
      {"an erased tail written again further right", "abcdefghij\x1b[3G\x1b[K\x1b[10Gz"},
      {"the screen alignment pattern", "\x1b#8"},
      {"a coloured clear, then a clear in the default colours", "\x1b[45m\x1b[2J\x1b[0m\x1b[2Jab"},
      {"a coloured scroll down", "ab\x1b[44m\x1b[T"},
      {"a wide character wrapped from the last column", "\x1b[12G\xe4\xb8\xad"},
      {"insert mode", "\x1b[4habc\x1b[1Gxy\x1b[4l"},
      {"a row taken back from the scrollback", "\x1b[44mabc\x1b[0m\r\n\n", 3},
      {"a combining mark on a cell a tab passed over", "a\t\xcc\x81"},
      {"a combining mark on a cell never written, then a clear", "\x1b[5G\xcc\x81\x1b[2J"},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(12, 2, 10);
    emulator.feed(c.script);
    if (c.taller != 0) emulator.resize(12, c.taller);
    const std::size_t first_row = emulator.scrollback_lines();
    const std::vector<GridCell> before = read_cells(emulator, first_row);
    emulator.feed("\x1b[0m\x1b[99;1H\n");
    ASSERT_EQ(emulator.scrollback_lines(), first_row + 1) << c.name;
    EXPECT_EQ(read_cells(emulator, first_row), before) << c.name;
    EXPECT_EQ(read_cells(emulator, emulator.total_lines() - 1), std::vector<GridCell>(12))
        << c.name << ": the new row is blank";
  }
}

TEST(TerminalEmulatorTest, AlternateScreenLeavesTheScrollbackClean) {
  TerminalEmulator emulator(10, 3, 100);
  emulator.feed("main");
  emulator.feed("\x1b[?1049h" + numbered_lines(1, 30));
  EXPECT_EQ(emulator.scrollback_lines(), 0u);
  EXPECT_EQ(line_text(emulator, 2), "30");
  emulator.feed("\x1b[?1049l");
  EXPECT_EQ(emulator.scrollback_lines(), 0u);
  EXPECT_EQ(all_line_texts(emulator), (std::vector<std::string>{"main", "", ""}));
}

TEST(TerminalEmulatorTest, TallerScreenTakesScrollbackLinesBack) {
  TerminalEmulator emulator(10, 3, 100);
  emulator.feed(numbered_lines(1, 6));
  ASSERT_EQ(emulator.scrollback_lines(), 3u);

  emulator.resize(10, 5);
  EXPECT_EQ(emulator.rows(), 5u);
  EXPECT_EQ(emulator.scrollback_lines(), 1u);
  EXPECT_EQ(all_line_texts(emulator), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(emulator.cursor().line, 4);

  emulator.resize(10, 2);
  EXPECT_EQ(all_line_texts(emulator), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(emulator.scrollback_lines(), 4u);
}

// ED 3, which `clear` sends after clearing the screen, erases the scrollback:
// nothing of it shows again, neither above the screen nor in a taller one.
TEST(TerminalEmulatorTest, EraseOfTheScrollbackLeavesNothingToComeBack) {
  struct Case {
    const char* name;
    std::string script;                   // after 20 numbered lines
    std::vector<std::string> lines;       // every line after the script
    std::vector<std::string> taller;      // every line at 10 × 6
    std::vector<std::string> narrower{};  // every line at 4 × 6 after that, when given
  };
  const Case cases[] = {
      {"clear as bash sends it", "\x1b[H\x1b[2J\x1b[3J$ ", {"$", "", ""}, {"$", "", "", "", "", ""}},
      {"the scrollback alone: the screen stays",
       "\x1b[3J",
       {"18", "19", "20"},
       {"18", "19", "20", "", "", ""}},
      {"the DEC form", "\x1b[?3J", {"18", "19", "20"}, {"18", "19", "20", "", "", ""}},
      {"from the alternate screen",
       "\x1b[?1049h\x1b[3Jfull\x1b[?1049l",
       {"18", "19", "20"},
       {"18", "19", "20", "", "", ""}},
      {"a wrapped line cut at the screen's top",
       "\r\n0123456789abcdefghijklmnopqrstuvwxyzAB\x1b[3J",
       {"abcdefghij", "klmnopqrst", "uvwxyzAB"},
       {"abcdefghij", "klmnopqrst", "uvwxyzAB", "", "", ""},
       {"abcd", "efgh", "ijkl", "mnop", "qrst", "uvwx", "yzAB"}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(10, 3, 100);
    emulator.feed(numbered_lines(1, 20) + c.script);
    EXPECT_EQ(emulator.scrollback_lines(), 0u) << c.name;
    EXPECT_EQ(all_line_texts(emulator), c.lines) << c.name;
    emulator.resize(10, 6);
    EXPECT_EQ(all_line_texts(emulator), c.taller) << c.name;
    if (!c.narrower.empty()) {
      emulator.resize(4, 6);
      EXPECT_EQ(all_line_texts(emulator), c.narrower) << c.name;
    }
    // Lines written afterwards scroll into an empty scrollback, in order.
    emulator.feed("\x1b[6;1H" + numbered_lines(31, 38));
    EXPECT_EQ(all_line_texts(emulator).back(), "38") << c.name;
    EXPECT_EQ(line_text(emulator, emulator.scrollback_lines() - 1), "32") << c.name;
  }
}

TEST(TerminalEmulatorTest, PoppedLinesKeepWideCharactersAndColours) {
  TerminalEmulator emulator(10, 2, 100);
  emulator.feed("\x1b[32mx\xe4\xb8\xad\x1b[0m\r\n\r\n");
  ASSERT_EQ(emulator.scrollback_lines(), 1u);
  const std::vector<GridCell> before = read_cells(emulator, 0);
  emulator.resize(10, 3);
  ASSERT_EQ(emulator.scrollback_lines(), 0u);
  EXPECT_EQ(read_cells(emulator, 0), before);
}

// Lines the screen wrapped are laid out again at each width, in the
// scrollback and on the screen; lines a program ended never join.
TEST(TerminalEmulatorTest, WrappedLinesRewrapOnResize) {
  struct Resize {
    std::size_t columns;
    std::size_t rows;
    std::vector<std::string> lines;  // all_line_texts after the resize
    GridCursor cursor;
  };
  struct Case {
    const char* name;
    std::size_t columns;
    std::size_t rows;
    std::string script;
    std::vector<Resize> resizes;
  };
  const Case cases[] = {
      {"narrower splits, wider joins again",
       10,
       3,
       "0123456789abcdefghij\r\nxyz",
       {{4, 3, {"0123", "4567", "89ab", "cdef", "ghij", "xyz"}, {2, 3}},
        {10, 3, {"0123456789", "abcdefghij", "xyz"}, {2, 3}},
        {20, 3, {"0123456789abcdefghij", "xyz", ""}, {1, 3}}}},
      {"hard line ends never join",
       6,
       4,
       "abcdef\r\nghi\r\n",
       {{12, 4, {"abcdef", "ghi", "", ""}, {2, 0}}, {3, 4, {"abc", "def", "ghi", ""}, {3, 0}}}},
      {"a taller screen takes rewrapped rows back",
       4,
       2,
       "abcdefgh\r\nij",
       {{4, 4, {"abcd", "efgh", "ij", ""}, {2, 2}}, {8, 2, {"abcdefgh", "ij"}, {1, 2}}}},
      {"a wide character that no longer fits moves down",
       6,
       2,
       "abcd\xe4\xb8\xad"
       "ef",
       {{5,
         2,
         {"abcd",
          "\xe4\xb8\xad"
          "ef"},
         {1, 4}},
        {6, 2, {"abcd\xe4\xb8\xad", "ef"}, {1, 2}}}},
      {"the cursor stays on its character",
       8,
       3,
       "abcdefghijkl\x1b[2;2H",
       {{4, 3, {"abcd", "efgh", "ijkl"}, {2, 1}}, {12, 3, {"abcdefghijkl", "", ""}, {0, 9}}}},
      {"a screen not yet full keeps its first line until the output no longer fits",
       12,
       6,
       "0123456789abcdef\r\n> ",
       {{8, 5, {"01234567", "89abcdef", ">", "", ""}, {2, 2}},
        {6, 8, {"012345", "6789ab", "cdef", ">", "", "", "", ""}, {3, 2}},
        {4, 4, {"0123", "4567", "89ab", "cdef", ">"}, {3, 2}},
        {16, 6, {"0123456789abcdef", ">", "", "", "", ""}, {1, 2}}}},
      {"the alternate screen is cut, the main screen behind it rewraps",
       8,
       2,
       "abcdefghij\x1b[?1049h\x1b[HALTERNATE",
       {{4, 2, {"abcd", "ALTE", "E"}, {1, 1}}}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(c.columns, c.rows, 100);
    emulator.feed(c.script);
    for (const Resize& resize : c.resizes) {
      emulator.resize(resize.columns, resize.rows);
      const std::string at = std::string(c.name) + ", at " + std::to_string(resize.columns);
      EXPECT_EQ(all_line_texts(emulator), resize.lines) << at;
      const GridCursor cursor = emulator.cursor();
      EXPECT_EQ((GridCursor{cursor.line, cursor.column, false}), resize.cursor) << at;
    }
  }
}

// Which lines go on from the line above, every line from the oldest.
std::vector<bool> continued_lines(const TerminalGrid& grid) {
  std::vector<bool> marks;
  for (std::size_t line = 0; line < grid.total_lines(); ++line)
    marks.push_back(grid.line_continues_above(line));
  return marks;
}

TEST(TerminalEmulatorTest, LinesThatGoOnFromTheLineAboveAreMarked) {
  struct Case {
    const char* name;
    std::size_t columns;
    std::size_t rows;
    std::string script;
    std::size_t resize_columns;  // 0: no resize
    std::vector<bool> marks;
  };
  const Case cases[] = {
      {"a line wrapped on the screen", 4, 3, "abcdefghij", 0, {false, true, true}},
      {"a line that fills its row and ends there", 4, 3, "abcd\r\nef", 0, {false, false, false}},
      {"a line printed on over rows the cursor moved to",
       4,
       3,
       "ab\r\ncd\x1b[1;1Hwxyz1",
       0,
       {false, true, false}},
      {"a line feed ends the line above", 4, 3, "abcdefg\x1b[1;1H\n", 0, {false, false, false}},
      {"rows in the scrollback", 4, 2, "abcdefghij\r\nk\r\nl", 0, {false, true, true, false, false}},
      {"the screen's top row goes on from the scrollback", 4, 2, "abcdefghijkl", 0, {false, true, true}},
      {"a wider screen joins the rows again", 4, 3, "abcdefg\r\nh", 8, {false, false, false}},
      {"a narrower screen splits them", 4, 3, "abcdefg\r\nh", 2, {false, true, true, true, false}},
      {"the alternate screen's top row goes on from nothing",
       4,
       2,
       "abcdefghijkl\x1b[?1049h\x1b[Hwxyz1",
       0,
       {false, false, true}},
      {"a synchronized update shows the marks it began with",
       4,
       3,
       "abcdefg\x1b[?2026h\x1b[1;1H\n",
       0,
       {false, true, false}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(c.columns, c.rows, 100);
    emulator.feed(c.script);
    if (c.resize_columns > 0) emulator.resize(c.resize_columns, c.rows);
    EXPECT_EQ(continued_lines(emulator), c.marks)
        << c.name << ": " << testing::PrintToString(all_line_texts(emulator));
  }
}

TEST(TerminalEmulatorTest, RewrappedLinesKeepStylesAndCombiningMarks) {
  TerminalEmulator emulator(6, 2, 100);
  emulator.feed("ab\x1b[31mcde\xcc\x81\x1b[0mfgh\r\n");
  std::vector<GridCell> printed;
  for (std::size_t line = 0; line < emulator.total_lines(); ++line) {
    for (const GridCell& cell : read_cells(emulator, line)) printed.push_back(cell);
  }
  printed.resize(8);
  for (const std::size_t columns : {3, 8, 4, 6}) {
    emulator.resize(columns, 2);
    std::vector<GridCell> read;
    for (std::size_t line = 0; line < emulator.total_lines() && read.size() < 8; ++line) {
      const std::vector<GridCell> cells = read_cells(emulator, line);
      read.insert(read.end(), cells.begin(), cells.begin() + std::min<std::size_t>(columns, 8 - read.size()));
    }
    EXPECT_EQ(read, printed) << "at " << columns << " columns";
  }
}

TEST(TerminalEmulatorTest, SizesAreClampedToTheSupportedRange) {
  TerminalEmulator emulator(0, 0);
  EXPECT_EQ(emulator.columns(), kMinTerminalColumns);
  EXPECT_EQ(emulator.rows(), kMinTerminalRows);
  emulator.resize(100000, 100000);
  EXPECT_EQ(emulator.columns(), kMaxTerminalColumns);
  EXPECT_EQ(emulator.rows(), kMaxTerminalRows);
}

struct OverrideCase {
  const char* name;
  std::vector<std::string> chunks;
  std::size_t index;
  std::optional<Rgb> expected;
};

TEST(TerminalEmulatorTest, ColourCommandsSetAndResetOverrides) {
  const std::string set_red = "\x1b]4;1;rgb:ff/00/00\x07";
  const OverrideCase cases[] = {
      {"OSC 4 with BEL", {set_red}, 1, Rgb{255, 0, 0}},
      {"OSC 4 with ST, second pair", {"\x1b]4;1;#000;2;#00ff00\x1b\\"}, 2, Rgb{0, 255, 0}},
      {"OSC 4 of a 256-colour entry", {"\x1b]4;200;rgb:1/2/3\x07"}, 200, Rgb{17, 34, 51}},
      {"OSC 4 query sets nothing", {"\x1b]4;1;?\x07"}, 1, std::nullopt},
      {"OSC 10 sets the foreground", {"\x1b]10;#102030\x07"}, named_color::kForeground, Rgb{16, 32, 48}},
      {"OSC 11 sets the background", {"\x1b]11;rgb:00/00/80\x07"}, named_color::kBackground, Rgb{0, 0, 128}},
      {"OSC 12 sets the cursor colour", {"\x1b]12;#fff\x07"}, named_color::kCursor, Rgb{240, 240, 240}},
      {"OSC 10 with two colours sets the background too",
       {"\x1b]10;#000;#111\x07"},
       named_color::kBackground,
       Rgb{16, 16, 16}},
      {"OSC 104 with an index resets it", {set_red, "\x1b]104;1\x07"}, 1, std::nullopt},
      {"OSC 104 with another index keeps it", {set_red, "\x1b]104;2\x07"}, 1, Rgb{255, 0, 0}},
      {"OSC 104 alone resets all", {set_red, "\x1b]104\x07"}, 1, std::nullopt},
      {"OSC 110 resets the foreground",
       {"\x1b]10;#fff\x07\x1b]110\x07"},
       named_color::kForeground,
       std::nullopt},
      {"OSC 111 resets the background",
       {"\x1b]11;#fff\x07\x1b]111\x07"},
       named_color::kBackground,
       std::nullopt},
      {"OSC 112 resets the cursor colour",
       {"\x1b]12;#fff\x07\x1b]112\x07"},
       named_color::kCursor,
       std::nullopt},
      {"command split between reads", {"\x1b]4;2;rgb:", "00/ff/00\x07"}, 2, Rgb{0, 255, 0}},
      {"split before the terminator's backslash", {"\x1b]4;2;#00ff00\x1b", "\\"}, 2, Rgb{0, 255, 0}},
      {"split in three", {"x\x1b]4", ";2;#00f", "f00\x07y"}, 2, Rgb{0, 255, 0}},
  };
  for (const OverrideCase& c : cases) {
    TerminalEmulator emulator(10, 2);
    for (const std::string& chunk : c.chunks) emulator.feed(chunk);
    EXPECT_EQ(emulator.color_overrides()[c.index], c.expected) << c.name;
  }
}

TEST(TerminalEmulatorTest, SplitColourCommandLeavesNoTextBehind) {
  TerminalEmulator emulator(10, 2);
  emulator.feed("a\x1b]4;2;#00ff00\x1b");
  emulator.feed("\\b");
  EXPECT_EQ(line_text(emulator, 0), "ab");
}

TEST(TerminalEmulatorTest, SynchronizedUpdateShowsOnlyWhenItEnds) {
  TerminalEmulator emulator(10, 2);
  emulator.feed("\x1b[?2026hab");
  EXPECT_TRUE(emulator.synchronized_update_pending());
  EXPECT_EQ(line_text(emulator, 0), "");
  emulator.feed("c\x1b[?2026ld");
  EXPECT_FALSE(emulator.synchronized_update_pending());
  EXPECT_EQ(line_text(emulator, 0), "abcd");
}

TEST(TerminalEmulatorTest, SynchronizedUpdateMarkersSplitBetweenReads) {
  TerminalEmulator emulator(10, 2);
  emulator.feed("x\x1b[?20");
  emulator.feed("26hab\x1b[?2");
  EXPECT_EQ(line_text(emulator, 0), "x");
  emulator.feed("026l");
  EXPECT_EQ(line_text(emulator, 0), "xab");
}

TEST(TerminalEmulatorTest, SynchronizedUpdateBeyondItsLimitShowsAtOnce) {
  TerminalEmulator emulator(40, 2, 100, 16);
  emulator.feed("\x1b[?2026h0123456789");
  EXPECT_EQ(line_text(emulator, 0), "");
  emulator.feed("abcdefghij");
  EXPECT_FALSE(emulator.synchronized_update_pending());
  EXPECT_EQ(line_text(emulator, 0), "0123456789abcdefghij");
}

// The emulator's answers, as the session sends them back to the child.
TEST(TerminalEmulatorTest, QueriesAreAnsweredInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;   // fed one call each
    std::vector<std::string> replies;  // taken after each chunk
  };
  const Case cases[] = {
      {"cursor position", {"\x1b[3;5H\x1b[6n"}, {"\x1b[3;5R"}},
      {"cursor position, private form", {"\x1b[2;4H\x1b[?6n"}, {"\x1b[?2;4R"}},
      {"status", {"\x1b[5n"}, {"\x1b[0n"}},
      {"primary device attributes", {"\x1b[c"}, {"\x1b[?62;22c"}},
      {"secondary device attributes", {"\x1b[>c"}, {"\x1b[>0;1;0c"}},
      {"private mode report", {"\x1b[?25$p"}, {"\x1b[?25;1$y"}},
      {"SGR setting report", {"\x1b[1;31m\x1bP$qm\x1b\\"}, {"\x1bP1$r1;31m\x1b\\"}},
      {"8-bit controls once switched on",
       {"\x1b G\x1b[6n"},
       {"\x9b"
        "1;1R"}},
      {"several queries in one read", {"ab\x1b[6n\x1b[c"}, {"\x1b[1;3R\x1b[?62;22c"}},
      {"query split between reads", {"\x1b[", "6n"}, {"", "\x1b[1;1R"}},
      {"each answer is taken once", {"\x1b[6n", "x"}, {"\x1b[1;1R", ""}},
      {"title report is not answered", {"\x1b]0;title\x07\x1b[21t"}, {""}},
      {"colour queries, each with its own terminator",
       {"\x1b]11;?\x07\x1b]4;1;?\x1b\\"},
       {"\x1b]11;rgb:0c0c/1212/1818\x07\x1b]4;1;rgb:ffff/6b6b/6b6b\x1b\\"}},
      {"answered inside a synchronized update",
       {"\x1b[?2026h\x1b[2;3H\x1b[6n", "x\x1b[?2026l"},
       {"\x1b[2;3R", ""}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(20, 5);
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      emulator.feed(c.chunks[i]);
      EXPECT_EQ(emulator.take_replies(), c.replies[i]) << c.name << ", chunk " << i;
    }
  }
}

TEST(TerminalEmulatorTest, AFloodOfQueriesKeepsWholeAnswersUpToTheLimit) {
  const std::string answer = "\x1b[1;1R";
  std::string queries;
  for (int i = 0; i < 2000; ++i) queries += "\x1b[6n";
  TerminalEmulator emulator(20, 5);
  emulator.feed(queries);
  const std::string replies = emulator.take_replies();
  EXPECT_EQ(replies.size(), TerminalEmulator::kReplyLimit / answer.size() * answer.size());
  EXPECT_EQ(replies.substr(replies.size() - answer.size()), answer);
  emulator.feed("\x1b[6n");
  EXPECT_EQ(emulator.take_replies(), answer);
}

// A renderer may reuse what it drew for a stamp it has seen: the same stamp
// must always come with the same cells and the same mark of a line that goes
// on from the line above.
TEST(TerminalEmulatorTest, LineGenerationsNeverRepeatForDifferentContent) {
  TerminalEmulator emulator(8, 4, 6);
  using Content = std::pair<std::vector<GridCell>, bool>;
  std::map<std::uint64_t, Content> seen;
  const std::string steps[] = {
      "one",
      "\r\ntwo",
      "\r\nthree\r\nfour",
      "\x1b[2;1Hx",
      "\x1b[2L",
      "\x1b[3M",
      "\x1bM\x1bM",
      "\x1b[2;3r\n\n\n\x1b[r",
      "\x1b[1;3H\x1b[2@",
      "\x1b[?1049hz\r\n\r\n\r\n\r\n",
      "\x1b[?1049l",
      "\x1b[J",
      "\x1b[41m\x1b[2J",
      numbered_lines(1, 12),
      "\x1b[1;1H\x1b[3P",
      "\x1b[S\x1b[T",
      "\x1b[1;1H0123456789",
      "\x1b[1;1H\n",
      "\x1b[2;1H\x1b[L",
  };
  for (const std::string& step : steps) {
    emulator.feed(step);
    for (std::size_t line = 0; line < emulator.total_lines(); ++line) {
      const Content content{read_cells(emulator, line), emulator.line_continues_above(line)};
      const auto [entry, fresh] = seen.emplace(emulator.line_generation(line), content);
      EXPECT_TRUE(fresh || entry->second == content)
          << "line " << line << " after step " << testing::PrintToString(step);
    }
  }
}

TEST(TerminalEmulatorTest, UntouchedLinesKeepTheirGenerations) {
  TerminalEmulator emulator(8, 4, 10);
  emulator.feed("a\r\nb\r\nc\r\nd");
  const std::uint64_t top = emulator.line_generation(0);
  const std::uint64_t second = emulator.line_generation(1);
  emulator.feed("\x1b[4;1Hx");
  EXPECT_EQ(emulator.line_generation(0), top);
  EXPECT_EQ(emulator.line_generation(1), second);

  // Scrolling moves lines but keeps their content, so their stamps stay.
  const std::uint64_t third = emulator.line_generation(2);
  emulator.feed("\r\n");
  EXPECT_EQ(emulator.line_generation(2), third);
  EXPECT_EQ(emulator.line_generation(1), second);
}

}  // namespace
}  // namespace brovanthe
