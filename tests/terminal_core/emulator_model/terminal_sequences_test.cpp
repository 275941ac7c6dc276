/*
 * Feeds raw bytes to a fresh TerminalEmulator and checks what can be read back: screen text,
 * cursor, cells, replies, scrollback and modes. Most tests are tables in which one row is one
 * complete session. The later tests cover synchronized updates, during which the emulator keeps
 * processing input while the readable view stays as it was when the update began. Replies and
 * input modes follow the live state even then, whereas lines, cursor and the alternate screen flag
 * follow the held view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_core/emulator_model/grid_reading.h"
#include "terminal_core/emulator_model/terminal_emulator.h"

namespace brovanthe {
namespace {

using test_support::line_text;
using test_support::read_cells;
using test_support::text_cell;

struct ScreenCase {
  const char* name;
  std::string input;
  std::vector<std::string> screen;  // the 4 rows of a 10 × 4 screen, trailing spaces cut
  // Row and column count from 0, unlike the parameters of cursor sequences, which count from 1;
  // the last member is true when the cursor is hidden.
  GridCursor cursor;
};

std::vector<std::string> screen_texts(const TerminalEmulator& emulator) {
  std::vector<std::string> texts;
  for (std::size_t row = 0; row < emulator.rows(); ++row) {
    texts.push_back(line_text(emulator, emulator.scrollback_lines() + row));
  }
  return texts;
}

// Bytes in, screen and cursor out: what programs in the sessions rely on.
TEST(TerminalSequencesTest, ScreenAndCursorFollowTheBytes) {
  // Filling the last column leaves the cursor on it, and the wrap waits for the next character:
  // after "0123456789ab" the a lands on row 1. Literals are split after an escape when the next
  // character is a hex digit, as in "\x1b" "7", since the digit would otherwise join the escape.
  // In the scroll region row, a sits above the region of rows 2 to 3; the line feed after c
  // scrolls b out of it, which leaves a, c, d.
  const ScreenCase cases[] = {
      // Printing and wrapping.
      {"printable text", "hello", {"hello", "", "", ""}, {0, 5, false}},
      {"auto-wrap at the last column", "0123456789ab", {"0123456789", "ab", "", ""}, {1, 2, false}},
      {"a full line leaves the cursor on its last column",
       "0123456789",
       {"0123456789", "", "", ""},
       {0, 9, false}},
      {"without auto-wrap the last column is overwritten",
       "\x1b[?7l0123456789ab",
       {"012345678b", "", "", ""},
       {0, 9, false}},
      {"a wide character at the last column wraps whole",
       "012345678\xe4\xb8\xad",
       {"012345678", "\xe4\xb8\xad", "", ""},
       {1, 2, false}},
      {"without auto-wrap a wide character finds no room at the last column",
       "\x1b[?7l012345678\xe4\xb8\xad"
       "x",
       {"012345678x", "", "", ""},
       {0, 9, false}},
      {"without auto-wrap wide characters past the end are dropped",
       "\x1b[?7l01234567\xe4\xb8\xad\xe6\x96\x87",
       {"01234567\xe4\xb8\xad", "", "", ""},
       {0, 8, false}},
      {"wide characters wrap whole, a row at a time",
       "\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87",
       {"\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad", "\xe6\x96\x87", "", ""},
       {1, 2, false}},
      {"a combining mark after a wide character at the last column joins it",
       "01234567\xe4\xb8\xad\xcc\x81"
       "x",
       {"01234567\xe4\xb8\xad\xcc\x81", "x", "", ""},
       {1, 1, false}},
      {"wide characters over narrow ones",
       "abcd\x1b[1;2H\xe4\xb8\xad\xe6\x96\x87",
       {"a\xe4\xb8\xad\xe6\x96\x87", "", "", ""},
       {0, 5, false}},
      {"narrow characters over halves of wide ones blank the other halves",
       "\xe4\xb8\xad\xe6\x96\x87\x1b[1;2H\xc3\xa9\xc3\xa9",
       {" \xc3\xa9\xc3\xa9", "", "", ""},
       {0, 3, false}},
      {"a combining mark joins the character before it",
       "e\xcc\x81x",
       {"e\xcc\x81x", "", "", ""},
       {0, 2, false}},
      {"writing over the right half of a wide character blanks it",
       "\xe4\xb8\xad\x1b[1;2Hx",
       {" x", "", "", ""},
       {0, 2, false}},
      {"malformed UTF-8 shows as U+FFFD",
       "a\xff"
       "b",
       {"a\xef\xbf\xbd"
        "b",
        "", "", ""},
       {0, 3, false}},
      {"REP repeats the last character", "x\x1b[3b", {"xxxx", "", "", ""}, {0, 4, false}},
      {"insert mode pushes text right", "abc\x1b[1;1H\x1b[4hX\x1b[4l", {"Xabc", "", "", ""}, {0, 1, false}},
      {"DEC line drawing in G0",
       "\x1b(0lqk\x1b(Bq",
       {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90q", "", "", ""},
       {0, 4, false}},
      {"DEC line drawing in G1 by SO and SI",
       "\x1b)0a\x0eq\x0fq",
       {"a\xe2\x94\x80q", "", "", ""},
       {0, 3, false}},
      // C0 controls.
      {"backspace and carriage return", "abc\bX\rY", {"YbX", "", "", ""}, {0, 1, false}},
      {"line feed keeps the column", "ab\ncd", {"ab", "  cd", "", ""}, {1, 4, false}},
      {"the bell prints nothing",
       "a\x07"
       "b",
       {"ab", "", "", ""},
       {0, 2, false}},
      // Tabs.
      {"tab stops every eight columns", "a\tb", {"a       b", "", "", ""}, {0, 9, false}},
      {"HTS sets a stop, TBC 3 clears them all",
       "\x1b[3g\x1b[1;4H\x1bH\r\tx",
       {"   x", "", "", ""},
       {0, 4, false}},
      {"CHT and CBT", "\x1b[2Ix\x1b[Zy", {"        yx", "", "", ""}, {0, 9, false}},
      // Cursor movement.
      {"CUP, CUU, CUF, CUD and CUB",
       "\x1b[3;5Hx\x1b[2Ay\x1b[5Cz\x1b[1B\x1b[3Dw",
       {"     y   z", "      w", "    x", ""},
       {1, 7, false}},
      {"CHA, VPA, HPR, VPR, CPL and CNL",
       "\x1b[5Ga\x1b[3db\x1b[2ac\x1b[1ed\x1b[1Fe\x1b[2Ef",
       {"    a", "", "e    b  c", "f        d"},
       {3, 1, false}},
      {"DECSC and DECRC",
       "ab\x1b"
       "7\x1b[3;3Hx\x1b"
       "8y",
       {"aby", "", "  x", ""},
       {0, 3, false}},
      {"SCOSC and SCORC", "ab\x1b[s\x1b[3;3Hx\x1b[uy", {"aby", "", "  x", ""}, {0, 3, false}},
      {"movement stops at the screen's edges",
       "\x1b[99;99Hx\x1b[99Ay",
       {"         y", "", "", "         x"},
       {0, 9, false}},
      // Erasing, inserting, deleting.
      {"EL 0 erases to the end", "abcdef\x1b[3D\x1b[K", {"abc", "", "", ""}, {0, 3, false}},
      {"EL 1 erases to the cursor", "abcdef\x1b[3D\x1b[1K", {"    ef", "", "", ""}, {0, 3, false}},
      {"EL 2 erases the line", "abcdef\x1b[2K", {"", "", "", ""}, {0, 6, false}},
      {"ED 0 erases below", "a\r\nb\r\nc\x1b[2;1H\x1b[J", {"a", "", "", ""}, {1, 0, false}},
      {"ED 1 erases above", "a\r\nbb\r\nc\x1b[2;1H\x1b[1J", {"", " b", "c", ""}, {1, 0, false}},
      {"ED 2 erases the screen", "a\r\nb\x1b[2J", {"", "", "", ""}, {1, 1, false}},
      {"ECH erases without moving", "abcdef\x1b[1;2H\x1b[2X", {"a  def", "", "", ""}, {0, 1, false}},
      {"ICH inserts blanks", "abcdef\x1b[1;2H\x1b[2@", {"a  bcdef", "", "", ""}, {0, 1, false}},
      {"DCH deletes characters", "abcdef\x1b[1;2H\x1b[2P", {"adef", "", "", ""}, {0, 1, false}},
      {"IL inserts lines", "a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[L", {"a", "", "b", "c"}, {1, 0, false}},
      {"DL deletes lines", "a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[2M", {"a", "d", "", ""}, {1, 0, false}},
      // Scrolling, regions and origin mode.
      {"a scroll region keeps the lines outside it",
       "\x1b[2;3ra\r\nb\r\nc\r\nd",
       {"a", "c", "d", ""},
       {2, 1, false}},
      {"origin mode positions inside the region",
       "\x1b[2;3r\x1b[?6h\x1b[1;1Hx\x1b[9;1Hy",
       {"", "x", "y", ""},
       {2, 1, false}},
      {"reverse index at the top scrolls down", "a\x1b[1;1H\x1bMb", {"b", "a", "", ""}, {0, 1, false}},
      {"SU scrolls up", "a\r\nb\r\nc\x1b[S", {"b", "c", "", ""}, {2, 1, false}},
      {"SD scrolls down", "a\r\nb\x1b[T", {"", "a", "b", ""}, {1, 1, false}},
      // Screens and modes.
      {"1049 saves the cursor and shows a blank alternate screen",
       "main\x1b[?1049hX\x1b[?1049l",
       {"main", "", "", ""},
       {0, 4, false}},
      {"1049 on the alternate screen", "main\x1b[?1049h\x1b[2;2HX", {"", " X", "", ""}, {1, 2, false}},
      {"47 leaves the cursor where the alternate screen had it",
       "ab\x1b[?47h\x1b[2;2Hx\x1b[?47l",
       {"ab", "", "", ""},
       {1, 2, false}},
      {"47 keeps the alternate screen's content",
       "\x1b[?47hx\x1b[?47l\x1b[?47h",
       {"x", "", "", ""},
       {0, 1, false}},
      {"1047 clears the alternate screen on leaving",
       "\x1b[?1047hx\x1b[?1047l\x1b[?47h",
       {"", "", "", ""},
       {0, 1, false}},
      {"cursor switched off", "ab\x1b[?25l", {"ab", "", "", ""}, {0, 2, true}},
      {"DECALN fills the screen with E",
       "x\x1b#8",
       {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"},
       {0, 0, false}},
      {"RIS starts over",
       "\x1b[31mab\x1b[?25l\x1b"
       "c",
       {"", "", "", ""},
       {0, 0, false}},
      // What is not understood leaves no trace.
      {"unknown sequences never print",
       "a\x1b[?999h\x1b[>4;1m\x1b]777;notify;x\x07\x1bP+q544e\x1b\\\x1b_apc\x1b\\\x1b[1;2;3z\x1b#3\x1b%Gb",
       {"ab", "", "", ""},
       {0, 2, false}},
      {"CAN aborts a sequence",
       "a\x1b[3\x18"
       "b",
       {"ab", "", "", ""},
       {0, 2, false}},
      {"a title is not printed", "\x1b]0;title\x1b\\x", {"x", "", "", ""}, {0, 1, false}},
  };
  // The CUP row shows how movement is clamped. The x goes to row 2, column 4 and leaves the cursor
  // at 5; two rows up, y is written at 5. Moving right 5 from column 6 stops at 9, where z is
  // written without moving the cursor on. One down and three left gives row 1, column 6 for w, and
  // the cursor ends at column 7.
  for (const ScreenCase& c : cases) {
    // Modes, tab stops, margins and pen outlive a sequence, so a shared emulator would let one row
    // change the result of the next.
    TerminalEmulator emulator(10, 4, 100);
    emulator.feed(c.input);
    EXPECT_EQ(screen_texts(emulator), c.screen) << c.name;
    // The text alone cannot show a wrong position, because trailing spaces are cut: after EL 2 the
    // row reads empty while the cursor must still be at column 6.
    EXPECT_EQ(emulator.cursor(), c.cursor) << c.name;
  }
}

// Works on its own copy of the cell and returns it, so an expected cell can be built inside a
// table row. The plain function pointer accepts only lambdas without captures.
GridCell with(GridCell cell, void (*apply)(GridCell&)) {
  apply(cell);
  return cell;
}

// SGR parameters → the first cell of "\x1b[" + parameters + "mA".
TEST(TerminalSequencesTest, SgrSetsEveryAttributeTheGridHolds) {
  struct Case {
    const char* parameters;
    GridCell expected;
  };
  // An empty parameter counts as 0, so "1;;3" sets bold, resets everything and leaves italic.
  // Extended colours must consume exactly their own parameters: in "48;2;4;5;6;1" the final 1 is
  // bold, and 58, whose colour the grid does not hold, must still let the bold after it through.
  // The colon form of an RGB colour works with or without the empty colour space field. Bright
  // colours map to 8 and up, so 97 is named 15 and 100 is named 8.
  const Case cases[] = {
      {"2", with(text_cell(U"A"), [](GridCell& c) { c.attributes.faint = true; })},
      {"8", with(text_cell(U"A"), [](GridCell& c) { c.attributes.hidden = true; })},
      {"4;4:0", text_cell(U"A")},
      {"4:1", with(text_cell(U"A"), [](GridCell& c) { c.attributes.underline = UnderlineStyle::single; })},
      {"4:2",
       with(text_cell(U"A"), [](GridCell& c) { c.attributes.underline = UnderlineStyle::double_line; })},
      {"4:4", with(text_cell(U"A"), [](GridCell& c) { c.attributes.underline = UnderlineStyle::dotted; })},
      {"4:5", with(text_cell(U"A"), [](GridCell& c) { c.attributes.underline = UnderlineStyle::dashed; })},
      {"5", text_cell(U"A")},
      {"1;2;22", text_cell(U"A")},
      {"3;7;9;23;27;29", text_cell(U"A")},
      {"8;28", text_cell(U"A")},
      {"1;;3", with(text_cell(U"A"), [](GridCell& c) { c.attributes.italic = true; })},
      {"38:5:196", with(text_cell(U"A"), [](GridCell& c) { c.fg = GridColor::indexed(196); })},
      {"38:2::1:2:3", with(text_cell(U"A"),
                           [](GridCell& c) {
                             c.fg = GridColor::direct({1, 2, 3});
                           })},
      {"38:2:1:2:3", with(text_cell(U"A"),
                          [](GridCell& c) {
                            c.fg = GridColor::direct({1, 2, 3});
                          })},
      {"48:5:17", with(text_cell(U"A"), [](GridCell& c) { c.bg = GridColor::indexed(17); })},
      {"48;2;4;5;6;1", with(text_cell(U"A"),
                            [](GridCell& c) {
                              c.bg = GridColor::direct({4, 5, 6});
                              c.attributes.bold = true;
                            })},
      {"37;47", with(text_cell(U"A"),
                     [](GridCell& c) {
                       c.fg = GridColor::named(7);
                       c.bg = GridColor::named(7);
                     })},
      {"97;100", with(text_cell(U"A"),
                      [](GridCell& c) {
                        c.fg = GridColor::named(15);
                        c.bg = GridColor::named(8);
                      })},
      {"58:2::1:2:3;1", with(text_cell(U"A"), [](GridCell& c) { c.attributes.bold = true; })},
      {"38;5", text_cell(U"A")},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(10, 2);
    // The std::string comes first because two character pointers cannot be added. The A is printed
    // after the SGR, so it carries the pen that the parameters left behind.
    emulator.feed(std::string("\x1b[") + c.parameters + "mA");
    // Compares the whole cell, so an attribute set by mistake fails as surely as a missing one.
    EXPECT_EQ(read_cells(emulator, 0)[0], c.expected) << c.parameters;
  }
}

TEST(TerminalSequencesTest, ErasedCellsTakeThePenBackground) {
  TerminalEmulator emulator(4, 2);
  // The b is written with the default background, then the pen turns to 44, the cursor goes home
  // and EL 0 erases from there to the end of the line.
  emulator.feed("ab\x1b[44m\x1b[1;1H\x1b[K");
  // An erased cell equals a default GridCell in all but its background: 44 selects named colour 4,
  // and nothing of the old b may remain.
  GridCell expected;
  expected.bg = GridColor::named(4);
  EXPECT_EQ(read_cells(emulator, 0)[1], expected);
}

// DECRQM for the modes the emulator tracks; 0 for the ones it does not know.
TEST(TerminalSequencesTest, ModeReportsTellTheModesState) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // In a report 1 means set and 2 means reset. The answer repeats the question mark of a private
  // mode and leaves it out for an ANSI mode, so the program can match it to its question.
  // Auto-wrap and the visible cursor are on without having been set.
  const Case cases[] = {
      {"cursor shown by default", "\x1b[?25$p", "\x1b[?25;1$y"},
      {"cursor switched off", "\x1b[?25l\x1b[?25$p", "\x1b[?25;2$y"},
      {"alternate screen", "\x1b[?1049h\x1b[?1049$p", "\x1b[?1049;1$y"},
      {"main screen", "\x1b[?1049$p", "\x1b[?1049;2$y"},
      {"bracketed paste set", "\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
      {"bracketed paste reset", "\x1b[?2004$p", "\x1b[?2004;2$y"},
      {"inside a synchronized update", "\x1b[?2026h\x1b[?2026$p", "\x1b[?2026;1$y"},
      {"outside a synchronized update", "\x1b[?2026$p", "\x1b[?2026;2$y"},
      {"auto-wrap", "\x1b[?7$p", "\x1b[?7;1$y"},
      {"origin mode", "\x1b[?6h\x1b[?6$p", "\x1b[?6;1$y"},
      {"unknown mode", "\x1b[?9999$p", "\x1b[?9999;0$y"},
      {"insert mode (ANSI)", "\x1b[4h\x1b[4$p", "\x1b[4;1$y"},
      {"unknown ANSI mode", "\x1b[77$p", "\x1b[77;0$y"},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(10, 4);
    emulator.feed(c.input);
    // The 2026 row asks from inside an update that never ends, so replies must not wait for the
    // end of it.
    EXPECT_EQ(emulator.take_replies(), c.expected) << c.name;
  }
}

TEST(TerminalSequencesTest, QueriesAreAnsweredWithTheSessionsState) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Colour answers write each 8-bit channel twice to make 16 bits, so e1 becomes e1e1, and they
  // end with the terminator of the query, BEL or ST. A second question mark in OSC 10 asks for the
  // next colour, 11. The pen is reported in colon form whatever form set it. In origin mode with
  // the top margin at 2, the cursor stands on screen row 3 but is reported as row 2. Title and
  // clipboard queries get nothing, since an answer would return free text as input.
  const Case cases[] = {
      {"cursor position in origin mode counts from the margin", "\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n",
       "\x1b[2;3R"},
      {"foreground", "\x1b]10;?\x07", "\x1b]10;rgb:e1e1/e8e8/f0f0\x07"},
      {"cursor colour, ST", "\x1b]12;?\x1b\\", "\x1b]12;rgb:4c4c/c2c2/ffff\x1b\\"},
      {"overridden background", "\x1b]11;#102030\x07\x1b]11;?\x07", "\x1b]11;rgb:1010/2020/3030\x07"},
      {"two dynamic colours in one query", "\x1b]10;?;?\x07",
       "\x1b]10;rgb:e1e1/e8e8/f0f0\x07\x1b]11;rgb:0c0c/1212/1818\x07"},
      {"a palette entry of the cube", "\x1b]4;196;?\x07", "\x1b]4;196;rgb:ffff/0000/0000\x07"},
      {"an overridden palette entry", "\x1b]4;3;#010203\x07\x1b]4;3;?\x07",
       "\x1b]4;3;rgb:0101/0202/0303\x07"},
      {"the pen's SGR", "\x1b[4:3;38;5;100;48;2;1;2;3m\x1bP$qm\x1b\\",
       "\x1bP1$r4:3;38:5:100;48:2::1:2:3m\x1b\\"},
      {"the scroll region", "\x1b[2;3r\x1bP$qr\x1b\\", "\x1bP1$r2;3r\x1b\\"},
      {"an unknown setting", "\x1bP$qx\x1b\\", "\x1bP0$r\x1b\\"},
      {"a title report is never answered", "\x1b]0;rm -rf ~\x07\x1b[21t\x1b[20t", ""},
      {"a clipboard read is never answered", "\x1b]52;c;?\x07", ""},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(10, 4);
    emulator.feed(c.input);
    EXPECT_EQ(emulator.take_replies(), c.expected) << c.name;
  }
}

TEST(TerminalSequencesTest, SynchronizedUpdateHoldsTheViewNotTheState) {
  TerminalEmulator emulator(10, 3, 100);
  emulator.feed("top\r\n");
  // On the live screen "new" is written on the top row, and the third line feed scrolls it into
  // the scrollback. "scrolled" then fills 8 columns of the bottom row, which puts the live cursor
  // at row 3, column 9 counted from 1.
  emulator.feed("\x1b[?2026h\x1b[2J\x1b[1;1Hnew\r\n\r\n\r\nscrolled\x1b[6n");
  EXPECT_EQ(emulator.take_replies(), "\x1b[3;9R");
  EXPECT_EQ(emulator.scrollback_lines(), 0u);
  EXPECT_EQ(line_text(emulator, 0), "top");
  EXPECT_EQ(emulator.cursor(), (GridCursor{1, 0, false}));
  emulator.feed("\x1b[?2026l");
  EXPECT_EQ(emulator.scrollback_lines(), 1u);
  EXPECT_EQ(line_text(emulator, 0), "new");
  EXPECT_EQ(line_text(emulator, 3), "scrolled");
}

// A full scrollback drops its oldest lines while the update goes on; the held
// view must not show newer lines in their place.
TEST(TerminalSequencesTest, LinesDroppedDuringAnUpdateReadBlank) {
  // One screen row and room for two scrollback lines, so a and b fill the scrollback while c is on
  // the screen.
  TerminalEmulator emulator(10, 1, 2);
  emulator.feed("a\r\nb\r\nc");
  // Two more lines push c and d into the scrollback and drop a and b, both of which the held view
  // still counts.
  emulator.feed("\x1b[?2026h\r\nd\r\ne");
  EXPECT_EQ(emulator.scrollback_lines(), 2u);
  EXPECT_EQ(line_text(emulator, 0), "");
  EXPECT_EQ(line_text(emulator, 1), "");
  // The held screen row is still readable, although c has meanwhile moved into the live
  // scrollback.
  EXPECT_EQ(line_text(emulator, 2), "c");
  emulator.feed("\x1b[?2026l");
  EXPECT_EQ(test_support::all_line_texts(emulator), (std::vector<std::string>{"c", "d", "e"}));
}

// A synchronized update shows the screen as it began; the scrollback it showed
// and ED 3 erased reads as blank lines until the update ends.
TEST(TerminalSequencesTest, ScrollbackErasedDuringAnUpdateReadsBlank) {
  TerminalEmulator emulator(10, 3, 100);
  // Eight lines on three rows leave 1 to 5 in the scrollback and 6 to 8 on the screen. The update
  // then clears both and prints a prompt, all of it behind the held view.
  emulator.feed("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\x1b[?2026h\x1b[H\x1b[2J\x1b[3J$ ");
  // The held line count must not shrink with the erased scrollback, or the screen rows would move
  // to other line numbers. The comparison below builds on this count, hence the ASSERT.
  ASSERT_EQ(emulator.scrollback_lines(), 5u);
  EXPECT_EQ(test_support::all_line_texts(emulator),
            (std::vector<std::string>{"", "", "", "", "", "6", "7", "8"}));
  emulator.feed("\x1b[?2026l");
  // The count drops to the three screen rows only now; the space after the $ is cut as trailing.
  EXPECT_EQ(test_support::all_line_texts(emulator), (std::vector<std::string>{"$", "", ""}));
}

// What the session reads of the program's modes: whether a paste goes to it
// between marks, and whether it draws on the alternate screen.
TEST(TerminalSequencesTest, ModesTheSessionReads) {
  struct Case {
    const char* name;
    std::string input;
    bool bracketed_paste;
    bool alternate_screen;
  };
  // The last two rows differ only in the end of the update: the switch to the alternate screen is
  // processed at once but shows when the update ends. A RIS also has to clear bracketed paste, or
  // the program started next would get paste marks it never asked for.
  const Case cases[] = {
      {"at the start", "", false, false},
      {"bracketed paste on", "\x1b[?2004h", true, false},
      {"bracketed paste off again", "\x1b[?2004h\x1b[?2004l", false, false},
      {"a reset ends bracketed paste",
       "\x1b[?2004h\x1b"
       "c",
       false, false},
      {"the alternate screen", "\x1b[?1049h", false, true},
      {"the alternate screen without the cursor saved", "\x1b[?47h", false, true},
      {"back on the main screen", "\x1b[?1049h\x1b[?1049l", false, false},
      {"a full-screen program with bracketed paste", "\x1b[?1049h\x1b[?2004h", true, true},
      {"a synchronized update shows the screen it began on", "\x1b[?2026h\x1b[?1049h", false, false},
      {"until it ends", "\x1b[?2026h\x1b[?1049h\x1b[?2026l", false, true},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(10, 4);
    emulator.feed(c.input);
    EXPECT_EQ(emulator.bracketed_paste(), c.bracketed_paste) << c.name;
    EXPECT_EQ(emulator.alternate_screen(), c.alternate_screen) << c.name;
  }
}

// The key and mouse modes a page encodes the user's keys and clicks by.
TEST(TerminalSequencesTest, InputModesThePagesRead) {
  struct Case {
    const char* name;
    std::string input;
    InputModes modes;
  };
  // Members left out of an initializer keep their defaults, and those named must stay in
  // declaration order. mouse_reports holds one mode number: 1002 replaces 1000, and turning 1002
  // off yields the default instead of going back to 1000. mouse_sgr is independent and may be set
  // while no reports are requested.
  const Case cases[] = {
      {"at the start", "", {}},
      {"application cursor keys", "\x1b[?1h", {.application_cursor_keys = true}},
      {"and off again", "\x1b[?1h\x1b[?1l", {}},
      {"application keypad", "\x1b=", {.application_keypad = true}},
      {"numeric keypad again", "\x1b=\x1b>", {}},
      {"as less and vim start",
       "\x1b[?1h\x1b=",
       {.application_cursor_keys = true, .application_keypad = true}},
      {"clicks in SGR form", "\x1b[?1000h\x1b[?1006h", {.mouse_reports = 1000, .mouse_sgr = true}},
      {"drags replace clicks", "\x1b[?1000h\x1b[?1002h", {.mouse_reports = 1002}},
      {"every move", "\x1b[?1003h", {.mouse_reports = 1003}},
      {"turning one off turns the mouse off", "\x1b[?1000h\x1b[?1002h\x1b[?1002l", {}},
      {"the SGR form alone asks for nothing", "\x1b[?1006h", {.mouse_sgr = true}},
      {"a reset ends them all",
       "\x1b[?1h\x1b=\x1b[?1003h\x1b[?1006h\x1b"
       "c",
       {}},
      {"inside a synchronized update at once", "\x1b[?2026h\x1b[?1h", {.application_cursor_keys = true}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(10, 4);
    emulator.feed(c.input);
    // Unlike alternate_screen(), this must not wait for an update to end: keys pressed meanwhile
    // have to be encoded the way the program already expects.
    const InputModes modes = emulator.input_modes();
    // Members are compared one by one, so a member added to InputModes stays unchecked until it
    // gets its own line here.
    EXPECT_EQ(modes.application_cursor_keys, c.modes.application_cursor_keys) << c.name;
    EXPECT_EQ(modes.application_keypad, c.modes.application_keypad) << c.name;
    EXPECT_EQ(modes.mouse_reports, c.modes.mouse_reports) << c.name;
    EXPECT_EQ(modes.mouse_sgr, c.modes.mouse_sgr) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
