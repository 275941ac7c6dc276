/*
 * Renders small terminal grids into snapshots and checks the chosen window, the cells, the plain
 * text, the line marks and the cursor. The input is either a FixedGrid filled cell by cell or a
 * TerminalEmulator fed with escape sequences; both go through render(), except where a reply
 * budget is passed straight to render_terminal. Lines are numbered from the oldest scrollback
 * line, while a grid's cursor row counts from the top of the screen, so the two differ by the
 * scrollback length. A shown cursor adds a cell in exchanged colours to its line, so tests about
 * trailing blanks keep it hidden.
 */
#include "terminal_core/emulator_render/terminal_render.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "terminal_core/emulator_model/grid_reading.h"
#include "terminal_core/emulator_model/terminal_emulator.h"
#include "terminal_core/emulator_model/terminal_palette.h"
#include "terminal_core/emulator_render/reply_size_bound.h"
#include "test_support/snapshot_cells.h"

namespace brovanthe {
namespace {

using test_support::text_cell;

// What the named colours 1 and 4 resolve to while no override is set; the expected cells below
// rely on both.
constexpr Rgb kRed{255, 107, 107};
constexpr Rgb kBlue{90, 169, 255};

// A grid built cell by cell, so every render rule can be reached, including
// cells the emulator never produces.
class FixedGrid final : public TerminalGrid {
 public:
  FixedGrid(std::size_t columns, std::size_t rows, std::size_t scrollback = 0)
      : columns_(columns),
        rows_(rows),
        scrollback_(scrollback),
        lines_(scrollback + rows, std::vector<GridCell>(columns)) {}

  std::size_t columns() const override { return columns_; }
  std::size_t rows() const override { return rows_; }
  std::size_t scrollback_lines() const override { return scrollback_; }
  // Replaces whatever the caller's vector held, so one buffer can serve for many lines. There is
  // no range check: `line` must be below scrollback plus rows.
  void read_line(std::size_t line, std::vector<GridCell>& cells) const override { cells = lines_[line]; }
  // The stamp depends on the line number alone and does not move when at() or write() changes a
  // cell. A renderer that reuses lines by their stamp would therefore show old content over this
  // grid.
  std::uint64_t line_generation(std::size_t line) const override { return line; }
  bool line_continues_above(std::size_t line) const override { return continued_.contains(line); }
  GridCursor cursor() const override { return cursor_; }
  const ColorOverrides& color_overrides() const override { return overrides_; }
  bool alternate_screen() const override { return false; }

  // Takes a line counted from the top of the scrollback, not a screen row, and checks neither
  // index. The reference goes straight into the grid, so tests can set combinations of width,
  // colour and attributes directly.
  GridCell& at(std::size_t line, std::size_t column) { return lines_[line][column]; }
  // Puts one code point in each cell from column 0 on, so a combining mark would get a cell of its
  // own and a wide character no spacer. The text must fit in the columns; cells beyond it keep
  // what they held.
  void write(std::size_t line, std::u32string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) at(line, i) = text_cell(text.substr(i, 1));
  }

  // Hidden unless a test says otherwise, so that no cursor cell turns up at the end of an expected
  // line.
  GridCursor cursor_{0, 0, true};
  ColorOverrides overrides_{};
  // Absolute line numbers, scrollback included, as line_continues_above() is asked for them.
  std::set<std::size_t> continued_;

 private:
  std::size_t columns_;
  std::size_t rows_;
  std::size_t scrollback_;
  std::vector<std::vector<GridCell>> lines_;
};

// An expected cell with no flag set by hand. The cell under a shown cursor is written with the two
// default colours exchanged: cell(" ", kDefaultBackground, kDefaultForeground).
SnapshotCell cell(std::string text, Rgb fg = kDefaultForeground, Rgb bg = kDefaultBackground) {
  SnapshotCell out;
  out.text = std::move(text);
  out.fg = fg;
  out.bg = bg;
  return out;
}

// A cell whose character takes its column and the next.
SnapshotCell wide_cell(std::string text, Rgb fg = kDefaultForeground, Rgb bg = kDefaultBackground) {
  // Describes the left half only. The right half is a separate cell(" ") in the expected list,
  // unless it ends the line and is dropped as a blank.
  SnapshotCell out = cell(std::move(text), fg, bg);
  out.wide = true;
  return out;
}

// Leaves the reply budget at its default, so the window depends on start and limit alone.
RenderedTerminal render(const TerminalGrid& grid, std::optional<std::uint64_t> start = std::nullopt,
                        std::optional<std::uint64_t> limit = std::nullopt) {
  return render_terminal(grid, start, limit);
}

TEST(RenderTerminalTest, WindowIsChosenByStartAndLimit) {
  struct Case {
    const char* name;
    std::size_t total;
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> limit;
    std::uint64_t offset;
    std::size_t line_count;
  };
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"neither: every line", 100, std::nullopt, std::nullopt, 0, 100},
      {"limit above the total", 40, std::nullopt, 500, 0, 40},
      {"limit: the last lines", 100, std::nullopt, 10, 90, 10},
      {"start only", 100, 10, std::nullopt, 10, 90},
      {"start and limit", 100, 95, 3, 95, 3},
      {"limit running past the end", 100, 95, 10, 95, 5},
      {"start beyond the end", 100, 250, std::nullopt, 100, 0},
      {"limit of zero", 100, std::nullopt, 0, 100, 0},
      {"start plus limit overflowing", 100, 5, kMax, 5, 95},
  };
  for (const Case& c : cases) {
    // The screen is fixed at 4 rows and the rest is scrollback, so a case needs a total of at
    // least 4 or the unsigned subtraction wraps.
    FixedGrid grid(3, 4, c.total - 4);
    // The letter tells which line was rendered, repeating after 26 lines: for offset 90 the first
    // line must show 'm', since 90 % 26 is 12.
    for (std::size_t line = 0; line < c.total; ++line) grid.write(line, std::u32string(1, U'a' + line % 26));
    const RenderedTerminal snapshot = render(grid, c.start, c.limit);
    EXPECT_EQ(snapshot.line_offset, c.offset) << c.name;
    // Stops the test on a wrong count, because lines[0] is read below.
    ASSERT_EQ(snapshot.lines.size(), c.line_count) << c.name;
    EXPECT_EQ(snapshot.total_lines, c.total) << c.name;
    if (c.line_count > 0) {
      EXPECT_EQ(line_cells(snapshot.lines[0])[0].text, std::string(1, 'a' + c.offset % 26)) << c.name;
    }
  }
}

TEST(RenderTerminalTest, AReplyBudgetCutsTheFarEndOfTheWindow) {
  FixedGrid grid(3, 4, 96);
  for (std::size_t line = 0; line < 100; ++line) grid.write(line, std::u32string(1, U'a' + line % 26));
  grid.cursor_ = {3, 0, false};  // on the last line
  std::vector<GridCell> cells;
  grid.read_line(0, cells);
  // Measures one line as a sample: the others also hold a single letter, so they are taken to cost
  // the same.
  const SnapshotLine one_letter = render_grid_line(cells, 3, grid.overrides_, std::nullopt);
  // Room for seven such lines and 50 bytes over. The expected count of seven holds only while an
  // eighth line does not fit in that remainder.
  const std::size_t seven_lines = 7 * reply_size_bound(one_letter) + 50;
  struct Case {
    const char* name;
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> limit;
    std::uint64_t offset;
    bool cursor_shown;
  };
  // A window with a start loses lines from its end: 10 to 59 becomes 10 to 16. A tail loses them
  // from its beginning: 50 to 99 becomes 93 to 99, so the newest output stays.
  const Case cases[] = {
      {"start and limit keep their start", 10, 50, 10, false},
      {"start only keeps its start", 60, std::nullopt, 60, false},
      {"a tail keeps its last lines", std::nullopt, 50, 93, true},
  };
  for (const Case& c : cases) {
    // Calls render_terminal directly because render() has no parameter for the budget.
    const RenderedTerminal cut = render_terminal(grid, c.start, c.limit, seven_lines);
    EXPECT_EQ(cut.line_offset, c.offset) << c.name;
    EXPECT_EQ(cut.total_lines, 100u) << c.name;
    ASSERT_EQ(cut.lines.size(), 7u) << c.name;
    // The kept lines are those of the whole window, cursor included.
    const RenderedTerminal whole = render_terminal(grid, c.offset, 7);
    EXPECT_EQ(cut.lines, whole.lines) << c.name;
    EXPECT_EQ(joined_plain_text(cut.lines), joined_plain_text(whole.lines)) << c.name;
    EXPECT_EQ(!cut.cursor.hidden, c.cursor_shown) << c.name;
    EXPECT_EQ(cut.cursor, whole.cursor) << c.name;
  }
}

TEST(RenderTerminalTest, EmptyWindowHasNoTextAndHidesTheCursor) {
  FixedGrid grid(3, 4, 96);
  grid.cursor_ = {1, 1, false};
  const RenderedTerminal snapshot = render(grid, 250);
  EXPECT_EQ(joined_plain_text(snapshot.lines), "");
  // With no line to sit on, the cursor is hidden and its row falls back to 0, but its column is
  // still the grid's.
  EXPECT_EQ(snapshot.cursor, (SnapshotCursor{0, 1, true}));
}

TEST(RenderTerminalTest, FreshScreenWithTwoLetters) {
  TerminalEmulator emulator(10, 4);
  emulator.feed("ab");
  const RenderedTerminal snapshot = render(emulator);
  ASSERT_EQ(snapshot.lines.size(), 4u);
  // The blank at column 2 stays because the cursor gives it exchanged colours; the seven default
  // blanks after it are dropped.
  EXPECT_EQ(
      line_cells(snapshot.lines[0]),
      (std::vector<SnapshotCell>{cell("a"), cell("b"), cell(" ", kDefaultBackground, kDefaultForeground)}));
  for (std::size_t line = 1; line < 4; ++line) EXPECT_TRUE(snapshot.lines[line].runs().empty()) << line;
  // Line breaks stand between lines and not after the last, so four lines give three. The cursor's
  // blank counts as text, hence the space after "ab".
  EXPECT_EQ(joined_plain_text(snapshot.lines), "ab \n\n\n");
  EXPECT_EQ(snapshot.cursor, (SnapshotCursor{0, 2, false}));
  EXPECT_EQ(snapshot.columns, 10u);
  EXPECT_EQ(snapshot.rows, 4u);
}

TEST(RenderTerminalTest, CursorSwitchedOffByTheApplication) {
  TerminalEmulator emulator(10, 4);
  emulator.feed("ab\x1b[?25l");
  const RenderedTerminal snapshot = render(emulator);
  // Without a cursor drawn on it, the blank at column 2 is an ordinary trailing blank and goes.
  // The snapshot still reports column 2.
  EXPECT_EQ(line_cells(snapshot.lines[0]), (std::vector<SnapshotCell>{cell("a"), cell("b")}));
  EXPECT_EQ(snapshot.cursor, (SnapshotCursor{0, 2, true}));
}

TEST(RenderTerminalTest, WideCharacterFromTheEmulator) {
  TerminalEmulator emulator(10, 2);
  emulator.feed("\x1b[44m\xe4\xb8\xad\x1b[0m\x1b[?25l");
  const RenderedTerminal snapshot = render(emulator);
  // The right half is absent although it was printed on blue: it renders as a default blank, and
  // here it ends the line.
  EXPECT_EQ(line_cells(snapshot.lines[0]),
            (std::vector<SnapshotCell>{wide_cell("\xe4\xb8\xad", kDefaultForeground, kBlue)}));
  EXPECT_EQ(joined_plain_text(snapshot.lines), "\xe4\xb8\xad\n");
}

// Characters the emulator lays out over two columns, whatever their range:
// the cell says so, and the cell after it is its right half.
TEST(RenderTerminalTest, CellsOfCharactersTwoColumnsWideSaySo) {
  const std::string wide_characters[] = {"\xe4\xb8\xad", "\xe2\x9c\x85", "\xf0\x9f\x9a\x80",
                                         "\xf0\xa0\x80\x80"};
  for (const std::string& character : wide_characters) {
    TerminalEmulator emulator(10, 2);
    // The "x" keeps the right half from being dropped as a trailing blank, so that it can be
    // checked.
    emulator.feed(character + "x\x1b[?25l");
    const RenderedTerminal snapshot = render(emulator);
    EXPECT_EQ(line_cells(snapshot.lines[0]),
              (std::vector<SnapshotCell>{wide_cell(character), cell(" "), cell("x")}))
        << character;
  }
}

// The text reads as the cells show: a character two columns wide once, with
// nothing for its right half, and a narrow one with the cell after it, on the
// screen and in the history alike.
TEST(RenderTerminalTest, PlainTextReadsAsTheCells) {
  struct Case {
    const char* name;
    std::string printed;
    std::string text;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xad" and
  // "b" written together would be read as one escape.
  const Case cases[] = {
      {"Chinese",
       "a\xe4\xb8\xad"
       "b",
       "a\xe4\xb8\xad"
       "b"},
      {"an emoji",
       "a\xf0\x9f\x98\x80"
       "b",
       "a\xf0\x9f\x98\x80"
       "b"},
      {"two emoji", "\xf0\x9f\x9a\x80\xf0\x9f\x9a\x80!", "\xf0\x9f\x9a\x80\xf0\x9f\x9a\x80!"},
      {"a check mark",
       "a\xe2\x9c\x85"
       "b",
       "a\xe2\x9c\x85"
       "b"},
      {"a watch",
       "a\xe2\x8c\x9a"
       "b",
       "a\xe2\x8c\x9a"
       "b"},
      {"beyond the emoji plane",
       "a\xf0\xa0\x80\x80"
       "b",
       "a\xf0\xa0\x80\x80"
       "b"},
      {"an emoji and a combining mark",
       "\xf0\x9f\x98\x80"
       "e\xcc\x81",
       "\xf0\x9f\x98\x80"
       "e\xcc\x81"},
      {"a narrow hexagram among the wide ranges", "\xe4\xb7\x80x", "\xe4\xb7\x80x"},
  };
  for (const Case& c : cases) {
    TerminalEmulator on_screen(12, 3);
    on_screen.feed(c.printed + "\x1b[?25l");
    EXPECT_EQ(joined_plain_text(render(on_screen).lines), c.text + "\n\n") << c.name;
    // With a single row, the line feed pushes the printed line into the scrollback. The render
    // then holds that line and an empty screen line, hence one line break at the end.
    TerminalEmulator scrolled(12, 1);
    scrolled.feed(c.printed + "\r\n\x1b[?25l");
    EXPECT_EQ(joined_plain_text(render(scrolled).lines), c.text + "\n") << c.name << ", in the history";
  }
}

TEST(RenderTerminalTest, LinesThatGoOnFromTheLineAboveAreMarked) {
  FixedGrid grid(4, 3, 2);
  grid.continued_ = {1, 3};
  std::vector<bool> marks;
  for (const SnapshotLine& line : render(grid).lines) marks.push_back(line.continues_above);
  EXPECT_EQ(marks, (std::vector<bool>{false, true, false, true, false}));
  // The mark survives when the line above is outside the window.
  EXPECT_TRUE(render(grid, 3, 1).lines[0].continues_above);
}

// A wide character that does not fit in the last column goes on to the next line and leaves the
// column empty: the line says so, on the screen and in the history alike, so that a copy of the
// wrapped line adds no blank there. A line that fills its last column says nothing.
TEST(RenderTerminalTest, LinesWrappedOneColumnEarlyAreMarked) {
  struct Case {
    const char* name;
    std::size_t columns;
    std::string after;  // fed after the line
    std::optional<std::uint64_t> start;
    bool wraps_early;
  };
  // Of the five line feeds in the history cases, the first moves the cursor from the second row to
  // the third and the other four scroll, which takes both text lines off the three-row screen. The
  // start of 0 then finds them at the top of the scrollback.
  const Case cases[] = {
      {"on the screen", 5, "", std::nullopt, true},
      {"in the history", 5, "\r\n\n\n\n\n", 0, true},
      {"filling its last column", 4, "", std::nullopt, false},
      {"filling its last column, in the history", 4, "\r\n\n\n\n\n", 0, false},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(c.columns, 3);
    // a, b and a wide character take four columns; the next wide character goes on to the next line.
    emulator.feed("ab\xe4\xb8\xad\xe4\xb8\xad" + c.after + "\x1b[?25l");
    const RenderedTerminal snapshot = render(emulator, c.start);
    ASSERT_GE(snapshot.lines.size(), 2u) << c.name;
    EXPECT_EQ(snapshot.lines[0].wraps_early, c.wraps_early) << c.name;
    EXPECT_TRUE(snapshot.lines[1].continues_above) << c.name;
    EXPECT_FALSE(snapshot.lines[1].wraps_early) << c.name;
  }
}

TEST(RenderTerminalTest, CursorPlacement) {
  struct Case {
    const char* name;
    GridCursor cursor;
    std::optional<std::uint64_t> start;
    SnapshotCursor expected;
  };
  const Case cases[] = {
      {"on the screen", {1, 2, false}, std::nullopt, {3, 2, false}},
      {"above the screen", {-3, 2, false}, std::nullopt, {2, 0, false}},
      {"beyond the last column", {0, 9, false}, std::nullopt, {2, 3, false}},
      {"below the last row", {7, 0, false}, std::nullopt, {5, 0, false}},
      {"hidden", {1, 2, true}, std::nullopt, {0, 2, true}},
      {"outside the window", {1, 2, false}, 4, {0, 2, true}},
  };
  for (const Case& c : cases) {
    FixedGrid grid(4, 4, 2);
    grid.cursor_ = c.cursor;
    const RenderedTerminal snapshot = render(grid, c.start);
    EXPECT_EQ(snapshot.cursor, c.expected) << c.name;
    if (!c.expected.hidden) {
      const std::vector<SnapshotCell> cells = line_cells(snapshot.lines[c.expected.row]);
      // The grid is blank, so the line ends with the cursor's cell: column 2 means three cells,
      // the two blanks before it being kept because they are not trailing.
      ASSERT_EQ(cells.size(), c.expected.column + 1) << c.name;
      EXPECT_EQ(cells.back(), cell(" ", kDefaultBackground, kDefaultForeground)) << c.name;
    }
  }
}

// One line given as grid cells from column 0, with the cells and the plain text it must render to.
struct CellCase {
  const char* name;
  std::vector<GridCell> cells;
  std::vector<SnapshotCell> expected;
  std::string plain_text;
};

using test_support::with;

// Changes its own copy of `base`. The plain function pointer accepts only lambdas that capture
// nothing.
SnapshotCell flagged(SnapshotCell base, void (*apply)(SnapshotCell&)) {
  apply(base);
  return base;
}

TEST(RenderTerminalTest, CellRules) {
  const GridCell wide = with(text_cell(U"\u4e2d"), [](GridCell& c) {
    c.width = CellWidth::wide;
    c.bg = GridColor::named(4);
  });
  // Coloured on purpose: the expected cell is a default blank, which shows that a spacer's own
  // colours are ignored.
  const GridCell blue_spacer = with(GridCell{}, [](GridCell& c) {
    c.width = CellWidth::wide_spacer;
    c.bg = GridColor::named(4);
  });
  const GridCell leading_spacer = with(GridCell{}, [](GridCell& c) {
    c.width = CellWidth::leading_wide_spacer;
    c.bg = GridColor::named(1);
  });
  // Two neighbouring cells with the same wide character merge into one wide cell and its right
  // half, even though neither is marked wide. Two different ones stay separate and are not flagged
  // as wide.
  const CellCase cases[] = {
      {"a spacer keeps the default blank whatever its colours",
       {wide, blue_spacer, text_cell(U"x")},
       {wide_cell("\u4e2d", kDefaultForeground, kBlue), cell(" "), cell("x")},
       "\u4e2dx"},
      {"a leading spacer keeps the default blank",
       {leading_spacer, text_cell(U"x")},
       {cell(" "), cell("x")},
       " x"},
      {"the same wide character twice is one character",
       {text_cell(U"\u4e2d"), text_cell(U"\u4e2d"), text_cell(U"x")},
       {wide_cell("\u4e2d"), cell(" "), cell("x")},
       "\u4e2dx"},
      {"different wide characters side by side stay",
       {text_cell(U"\u4e2d"), text_cell(U"\u6587")},
       {cell("\u4e2d"), cell("\u6587")},
       "\u4e2d\u6587"},
      {"a hidden cell shows a space in its colours",
       {with(text_cell(U"s"),
             [](GridCell& c) {
               // Only the character is replaced: the red foreground and the blue background
               // remain, so the blank is not a default one and stays.
               c.attributes.hidden = true;
               c.fg = GridColor::named(1);
               c.bg = GridColor::named(4);
             })},
       {cell(" ", kRed, kBlue)},
       " "},
      {"inverse exchanges the colours",
       {with(text_cell(U"i"),
             [](GridCell& c) {
               c.attributes.inverse = true;
               c.fg = GridColor::named(1);
             })},
       {cell("i", kDefaultBackground, kRed)},
       "i"},
      {"an inverse space of the defaults stays",
       {with(GridCell{}, [](GridCell& c) { c.attributes.inverse = true; })},
       {cell(" ", kDefaultBackground, kDefaultForeground)},
       " "},
      {"combining characters follow their character",
       {text_cell(U"e\u0301")},
       {cell("e\xcc\x81")},
       "e\xcc\x81"},
      {"bold is bold alone",
       {with(text_cell(U"b"), [](GridCell& c) { c.attributes.bold = true; })},
       {flagged(cell("b"), [](SnapshotCell& c) { c.bold = true; })},
       "b"},
      {"italic is italic alone",
       {with(text_cell(U"i"), [](GridCell& c) { c.attributes.italic = true; })},
       {flagged(cell("i"), [](SnapshotCell& c) { c.italic = true; })},
       "i"},
      {"faint carries no flag but dims the default foreground; strikeout is carried",
       {with(text_cell(U"f"), [](GridCell& c) { c.attributes.faint = c.attributes.strikeout = true; })},
       {flagged(cell("f", {146, 157, 165}, kDefaultBackground), [](SnapshotCell& c) { c.strikeout = true; })},
       "f"},
      {"a struck space at the end stays: its line shows",
       {text_cell(U"x"), with(GridCell{}, [](GridCell& c) { c.attributes.strikeout = true; })},
       {cell("x"), flagged(cell(" "), [](SnapshotCell& c) { c.strikeout = true; })},
       "x "},
      {"a faint inverse cell dims the colour it shows in front",
       {with(text_cell(U"d"),
             [](GridCell& c) {
               // The exchange puts colour 4 in front and colour 1 behind. Only the front colour is
               // dimmed; the red behind keeps its full value.
               c.attributes.faint = c.attributes.inverse = true;
               c.fg = GridColor::named(1);
               c.bg = GridColor::named(4);
             })},
       {cell("d", {85, 102, 153}, kRed)},
       "d"},
      {"a dotted underline is underlined",
       {with(text_cell(U"u"), [](GridCell& c) { c.attributes.underline = UnderlineStyle::dotted; })},
       {flagged(cell("u"), [](SnapshotCell& c) { c.underlined = true; })},
       "u"},
      {"trailing spaces in colours equal to the defaults are dropped",
       {text_cell(U"x"), with(GridCell{},
                              [](GridCell& c) {
                                // Blanks are judged by the colours they resolve to, not by how
                                // those were set: a direct colour equal to the default still
                                // counts as the default.
                                c.fg = GridColor::direct(kDefaultForeground);
                                c.bg = GridColor::direct(kDefaultBackground);
                              })},
       {cell("x")},
       "x"},
      {"a coloured trailing space stays",
       {text_cell(U"x"), with(GridCell{}, [](GridCell& c) { c.bg = GridColor::named(4); })},
       {cell("x"), cell(" ", kDefaultForeground, kBlue)},
       "x "},
  };
  for (const CellCase& c : cases) {
    // Two spare columns follow the cells under test, so each case also checks that untouched
    // blanks at the end are dropped.
    FixedGrid grid(c.cells.size() + 2, 1);
    for (std::size_t i = 0; i < c.cells.size(); ++i) grid.at(0, i) = c.cells[i];
    const RenderedTerminal snapshot = render(grid);
    ASSERT_EQ(snapshot.lines.size(), 1u) << c.name;
    EXPECT_EQ(line_cells(snapshot.lines[0]), c.expected) << c.name;
    EXPECT_EQ(joined_plain_text(snapshot.lines), c.plain_text) << c.name;
  }
}

TEST(RenderTerminalTest, InverseDefaultBlankUnderTheCursorIsDropped) {
  FixedGrid grid(3, 1);
  grid.write(0, U"a");
  // Inverse exchanges the default colours and the cursor exchanges them back, so the cell looks
  // like a default blank and is dropped. Without the cursor the same cell stays, as a case in
  // CellRules shows.
  grid.at(0, 1).attributes.inverse = true;
  grid.cursor_ = {0, 1, false};
  EXPECT_EQ(line_cells(render(grid).lines[0]), (std::vector<SnapshotCell>{cell("a")}));
}

// A window render of a long scrollback holds every line at once: each must own
// only the cells it shows, not room for every column.
TEST(RenderTerminalTest, LinesHoldNoRoomForTheirDroppedBlanks) {
  FixedGrid grid(200, 3);
  grid.write(1, U"a short line, longer than a string keeps within itself");
  const RenderedTerminal snapshot = render(grid);
  for (std::size_t i = 0; i < snapshot.lines.size(); ++i) {
    // A copy holds what the line needs and no more.
    const SnapshotLine copy = snapshot.lines[i];
    EXPECT_LE(snapshot.lines[i].held_bytes(), copy.held_bytes()) << "line " << i;
  }
}

TEST(RenderTerminalTest, ColourOverridesFromTheEmulatorReachTheSnapshot) {
  TerminalEmulator emulator(10, 1);
  // OSC 4 redefines palette entry 1 and OSC 11 the default background. A then uses the named red,
  // B the same entry through the indexed form and C entry 196. The cursor is hidden at the end so
  // that no cell has exchanged colours.
  emulator.feed("\x1b]4;1;#010203\x07\x1b]11;#000000\x07\x1b[31mA\x1b[38;5;1mB\x1b[38;5;196mC\x1b[?25l");
  const std::vector<SnapshotCell> cells = line_cells(render(emulator).lines[0]);
  // The overridden background is no default blank, so the line keeps every cell.
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(cells[0], cell("A", {1, 2, 3}, {0, 0, 0}));
  EXPECT_EQ(cells[1], cell("B", {255, 107, 107}, {0, 0, 0}));  // indexed: never overridden
  EXPECT_EQ(cells[2], cell("C", {255, 0, 0}, {0, 0, 0}));
  // A column that was never printed takes the overridden background but the default foreground,
  // not the colour last set for C.
  EXPECT_EQ(cells[9], cell(" ", kDefaultForeground, {0, 0, 0}));
}

}  // namespace
}  // namespace brovanthe
