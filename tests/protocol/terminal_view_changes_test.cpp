/*
 * Checks terminal_view_changes, which compares a base window with the next one and yields either
 * nothing or the changes that lead from one to the other. Helpers build the windows, and `applied`
 * plays the receiving side: it rebuilds the next view from the base and the changes, and the
 * result must equal the real one. Lines are matched by line number, shifted by the lines dropped
 * in between, and not by looking for equal text elsewhere. The last test pins how the messages
 * begin.
 */
#include "protocol/terminal_view_changes.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_support/snapshot_cells.h"
#include "test_support/text_lines.h"

namespace brovanthe {
namespace {

// Makes one cell per byte, so the text must be ASCII: a longer character would be split over
// several cells.
SnapshotLine line_of(const std::string& text, bool bold = false) {
  std::vector<SnapshotCell> cells;
  for (const char c : text) cells.push_back(SnapshotCell{.text = std::string(1, c), .bold = bold});
  return line_of_cells(cells);
}

// A window of `texts` starting at line `offset`.
TerminalSnapshot window(std::uint64_t offset, const std::vector<std::string>& texts) {
  TerminalSnapshot snapshot;
  snapshot.columns = 20;
  snapshot.rows = 4;
  snapshot.line_offset = offset;
  // The window ends at the newest line, so the total follows from the offset: four lines from 12
  // give 16.
  snapshot.total_lines = offset + texts.size();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    snapshot.lines.push_back(line_of(texts[i]));
  }
  return snapshot;
}

// The window after `count` lines left the top of the history.
TerminalSnapshot after_dropping(std::uint64_t count, TerminalSnapshot snapshot) {
  // This is a running total for the terminal. The changes carry the difference between two totals,
  // such as 7 - 5 = 2.
  snapshot.lines_dropped = count;
  return snapshot;
}

// What a client makes of the changes, by the rules the pages follow.
TerminalSnapshot applied(const TerminalSnapshot& base, const TerminalViewChanges& changes) {
  // Fields other than the lines are taken whole from the changes. The lines there are just the
  // changed ones, so they are cleared and put together again place by place.
  TerminalSnapshot made = changes.view;
  made.lines.clear();
  std::vector<std::string> texts;
  const auto changed_texts = test_support::text_lines(plain_text_of(changes.view));
  const auto base_texts = test_support::text_lines(plain_text_of(base));
  // When all lines are carried, the text carried with them is already the whole text, so nothing
  // is pieced together or compared below.
  const bool every_line = changes.view.lines.size() == changes.line_count;
  std::size_t next = 0;
  for (std::uint64_t place = 0; place < changes.line_count; ++place) {
    bool changed = false;
    // Ranges are half open and count places in the next window: {1, 2} covers place 1 alone.
    for (const auto& [first, end] : changes.changed) changed = changed || (place >= first && place < end);
    if (changed) {
      made.lines.push_back(changes.view.lines.at(next));
      if (!every_line) texts.push_back(changed_texts.at(next));
      ++next;
    } else {
      // Turns a place in the next window into an index in the base. With both windows at offset 10
      // and two lines dropped, place 0 gives 10 + 2 + 0 - 10 = 2, the base's third line. After the
      // cleared history it gives 0 + 100 + 0 - 100 = 0.
      const std::uint64_t at = changes.view.line_offset + changes.lines_dropped + place - base.line_offset;
      made.lines.push_back(base.lines.at(at));
      texts.push_back(base_texts.at(at));
    }
  }
  // The ranges and the carried lines must agree in number, or a receiver would run out of lines or
  // have some left over.
  EXPECT_EQ(next, changes.view.lines.size()) << "every changed line is used";
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) text += (i > 0 ? "\n" : "") + texts[i];
  if (!every_line) {
    EXPECT_EQ(text, plain_text_of(made)) << "the texts make the next view's";
  }
  return made;
}

TEST(TerminalViewChangesTest, ChangesMakeTheNextViewFromTheBaseAndCarryOnlyWhatDiffers) {
  struct Case {
    std::string name;
    TerminalSnapshot base;
    TerminalSnapshot next;
    std::size_t lines_carried;
  };
  const Case cases[] = {
      {"one line typed into", window(0, {"$ ls", "a b", "$ "}), window(0, {"$ ls", "a b", "$ e"}), 1},
      {"output scrolled the window down", window(10, {"l10", "l11", "l12", "l13"}),
       window(12, {"l12", "l13", "l14", "l15"}), 2},
      {"a reader moved up the history", window(10, {"l10", "l11", "l12"}),
       window(8, {"l8", "l9", "l10", "l11"}), 2},
      {"lines that moved to other numbers are new", window(0, {"a", "b"}), window(0, {"b", "c"}), 2},
      {"a window far from the base", window(0, {"a", "b"}), window(50, {"a", "b"}), 2},
      {"blank lines kept", window(0, {"", "", "x"}), window(0, {"", "", "y"}), 1},
  };
  for (const Case& c : cases) {
    const auto changes = terminal_view_changes(c.base, c.next);
    ASSERT_TRUE(changes) << c.name;
    EXPECT_EQ(changes->view.lines.size(), c.lines_carried) << c.name;
    EXPECT_EQ(applied(c.base, *changes), c.next) << c.name;
  }
}

TEST(TerminalViewChangesTest, LinesDroppedFromAFullHistoryKeepTheirPlaceAndOnlyNewLinesGo) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string name;
    TerminalSnapshot base;
    TerminalSnapshot next;
    std::size_t lines_carried;
    std::uint64_t lines_dropped;
  };
  // A line numbered n in the base has the number n minus the drop in the next view, which is why
  // the cleared history carries no line at all. Where the total fell, or exceeds the line numbers,
  // no such match is made: the drop is reported as 0 and both lines are carried although their
  // texts agree.
  const Case cases[] = {
      {"a followed window after two lines dropped", after_dropping(5, window(10, {"a", "b", "c", "d"})),
       after_dropping(7, window(10, {"c", "d", "e", "f"})), 2, 2},
      {"a reader's window after three lines dropped", window(4, {"a", "b", "c", "d", "e"}),
       after_dropping(3, window(4, {"d", "e", "f", "g", "h"})), 3, 3},
      {"the history cleared", window(100, {"x", "$ "}), after_dropping(100, window(0, {"x", "$ "})), 0, 100},
      {"a count that fell", after_dropping(5, window(0, {"a", "b"})),
       after_dropping(2, window(0, {"a", "b"})), 2, 0},
      {"a count past every line number", window(0, {"a", "b"}), after_dropping(kMost, window(0, {"a", "b"})),
       2, 0},
  };
  for (const Case& c : cases) {
    const auto changes = terminal_view_changes(c.base, c.next);
    ASSERT_TRUE(changes) << c.name;
    EXPECT_EQ(changes->view.lines.size(), c.lines_carried) << c.name;
    EXPECT_EQ(changes->lines_dropped, c.lines_dropped) << c.name;
    EXPECT_EQ(applied(c.base, *changes), c.next) << c.name;
    const auto written = nlohmann::json::parse(view_changes_message_text(*changes));
    // The default lets the member be absent when nothing was dropped; a missing member still fails
    // when a drop is expected.
    EXPECT_EQ(written.value("lines_dropped", std::uint64_t{0}), c.lines_dropped) << c.name;
  }
}

TEST(TerminalViewChangesTest, NothingWhenTheViewShowsTheSameAndChangesWhenOnlyAFieldMoved) {
  const TerminalSnapshot base = window(3, {"a", "b"});
  EXPECT_FALSE(terminal_view_changes(base, base));

  // Each copy differs from the base in one field outside the lines, so changes must exist while
  // their list of changed ranges stays empty.
  TerminalSnapshot moved_cursor = base;
  moved_cursor.cursor.column = 1;
  TerminalSnapshot ended = base;
  ended.connected = !base.connected;
  TerminalSnapshot renamed = base;
  renamed.title = "build";
  for (const TerminalSnapshot& next : {moved_cursor, ended, renamed}) {
    const auto changes = terminal_view_changes(base, next);
    ASSERT_TRUE(changes);
    EXPECT_TRUE(changes->changed.empty());
    EXPECT_EQ(applied(base, *changes), next);
  }
}

TEST(TerminalViewChangesTest, ALineOfTheSameTextInAnotherStyleChanged) {
  const TerminalSnapshot base = window(0, {"ab", "cd"});
  TerminalSnapshot next = base;
  // The plain text of both views is the same here, so a comparison by text alone would miss the
  // change.
  next.lines[1] = line_of("cd", true);
  const auto changes = terminal_view_changes(base, next);
  ASSERT_TRUE(changes);
  EXPECT_EQ(changes->changed, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 2}}));
  EXPECT_EQ(plain_text_of(changes->view), "cd");
  EXPECT_EQ(applied(base, *changes), next);
}

TEST(TerminalViewChangesTest, MessagesAreWrittenTypeFirst) {
  const TerminalSnapshot base = window(0, {"a", "b"});
  const auto changes = terminal_view_changes(base, window(0, {"a", "c"}));
  ASSERT_TRUE(changes);
  const std::string text = view_changes_message_text(*changes);
  // Checked on the raw text, because parsing into nlohmann::json sorts the members and loses the
  // order in which they were written.
  EXPECT_TRUE(text.starts_with(R"({"type":"view_changes","changed":[[1,2]],"line_count":2,"view":{)"))
      << text;
  const auto parsed = nlohmann::json::parse(text);
  EXPECT_EQ(parsed["view"]["lines"].size(), 1U);
  EXPECT_EQ(parsed["view"]["plain_text"], "c");
  EXPECT_TRUE(view_message_text(base).starts_with(R"({"type":"view","view":{"id":)"));
}

}  // namespace
}  // namespace brovanthe
