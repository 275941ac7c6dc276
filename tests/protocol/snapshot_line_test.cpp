/*
 * Checks that SnapshotLine gives back the text and runs assigned to it, compares by content, and
 * keeps nothing of an earlier line when it is assigned again. One table, kLines, feeds all the
 * tests, so a new row is also compared with, and assigned over, all the others. The helpers build
 * a line from a row and copy its runs out into a vector that can be compared whole.
 */
#include "protocol/snapshot_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brovanthe {
namespace {

// The six channels all differ, so a reader that swapped two of them, or the two colours, would be
// caught.
constexpr SnapshotStyle kPlain{.fg = {225, 232, 240}, .bg = {12, 18, 24}};

// Takes the style by value, so kPlain stays as it is. The change is a plain function pointer,
// which a lambda converts to only when it captures nothing.
SnapshotStyle with(SnapshotStyle style, void (*change)(SnapshotStyle&)) {
  change(style);
  return style;
}

// Run ends are byte offsets into the text, not cell or character counts: two Chinese characters of
// three bytes each end at 6, and the `x` after them at 7. Ends never fall, the last equals the
// text's size, and an end equal to the one before makes a run without text.
struct LineCase {
  const char* name;
  std::string text;
  std::vector<SnapshotRun> runs;
};

std::vector<SnapshotRun> runs_of(const SnapshotLine& line) {
  std::vector<SnapshotRun> runs;
  for (const SnapshotRun& run : line.runs()) runs.push_back(run);
  return runs;
}

SnapshotLine line_of(const LineCase& c) {
  SnapshotLine line;
  line.assign(c.text, c.runs);
  return line;
}

// Every field of every run reads back as it was given, whatever the runs
// around it share with it.
const std::vector<LineCase> kLines = {
    {"no runs", "", {}},
    {"black on black, no colour kept", "ab", {{.end = 2, .style = {}}}},
    {"the default colours", "ab", {{.end = 2, .style = kPlain}}},
    {"bold",
     "ab",
     {{.end = 1, .style = kPlain},
      {.end = 2, .style = with(kPlain, [](SnapshotStyle& s) { s.bold = true; })}}},
    {"italic",
     "ab",
     {{.end = 1, .style = with(kPlain, [](SnapshotStyle& s) { s.italic = true; })},
      {.end = 2, .style = kPlain}}},
    {"underlined", "ab", {{.end = 2, .style = with(kPlain, [](SnapshotStyle& s) { s.underlined = true; })}}},
    {"strikeout", "ab", {{.end = 2, .style = with(kPlain, [](SnapshotStyle& s) { s.strikeout = true; })}}},
    {"every mark",
     "ab",
     {{.end = 2,
       .style = {.fg = {1, 2, 3},
                 .bg = {4, 5, 6},
                 .bold = true,
                 .italic = true,
                 .underlined = true,
                 .strikeout = true},
       .wide = true,
       .one_cell = true}}},
    {"wide",
     "\xe4\xb8\xad\xe6\x96\x87x",
     {{.end = 6, .style = kPlain, .wide = true}, {.end = 7, .style = kPlain}}},
    {"a cell of no code points, first, between and last",
     "ab",
     {{.end = 0, .style = kPlain, .one_cell = true},
      {.end = 1, .style = kPlain},
      {.end = 1, .style = kPlain, .one_cell = true},
      {.end = 2, .style = kPlain},
      {.end = 2, .style = kPlain, .one_cell = true}}},
    {"the foreground alone changes, then back",
     "abc",
     {{.end = 1, .style = kPlain},
      {.end = 2,
       .style = with(kPlain,
                     [](SnapshotStyle& s) {
                       s.fg = {255, 0, 128};
                     })},
      {.end = 3, .style = kPlain}}},
    {"the background alone changes, then back",
     "abc",
     {{.end = 1, .style = kPlain},
      {.end = 2,
       .style = with(kPlain,
                     [](SnapshotStyle& s) {
                       s.bg = {0, 255, 127};
                     })},
      {.end = 3, .style = kPlain}}},
    {"colours exchanged",
     "ab",
     {{.end = 1, .style = kPlain}, {.end = 2, .style = {.fg = kPlain.bg, .bg = kPlain.fg}}}},
    {"one channel apart",
     "ab",
     {{.end = 1, .style = {.fg = {10, 20, 30}, .bg = {10, 20, 30}}},
      {.end = 2, .style = {.fg = {10, 20, 31}, .bg = {11, 20, 30}}}}},
    {"texts whose lengths take one, two and three bytes",
     std::string(127 + 128 + 16384, 'x'),
     {{.end = 127, .style = kPlain},
      {.end = 127 + 128, .style = with(kPlain, [](SnapshotStyle& s) { s.bold = true; })},
      {.end = 127 + 128 + 16384, .style = kPlain}}},
};

// The last row has runs of 127, 128 and 16384 bytes, so their ends are 127, 255 and 16639. Those
// lengths sit at the edges of seven and fourteen bits, where a length stored in seven-bit groups
// grows by a byte.
TEST(SnapshotLineTest, ReadsBackTheTextAndRunsItWasGiven) {
  for (const LineCase& c : kLines) {
    const SnapshotLine line = line_of(c);
    EXPECT_EQ(line.text(), c.text) << c.name;
    EXPECT_EQ(runs_of(line), c.runs) << c.name;
    EXPECT_EQ(line.runs().empty(), c.runs.empty()) << c.name;
  }
}

// Lines compare as their bytes: equal exactly when their texts, runs and marks are.
TEST(SnapshotLineTest, LinesAreEqualWhenTheirTextsRunsAndMarksAre) {
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    for (std::size_t j = 0; j < kLines.size(); ++j) {
      // The expected answer comes from the rows' contents and not from `i == j`, so a row that
      // repeated another would still be judged rightly. On the diagonal, two lines built
      // separately must be equal.
      const bool same = kLines[i].text == kLines[j].text && kLines[i].runs == kLines[j].runs;
      EXPECT_EQ(line_of(kLines[i]) == line_of(kLines[j]), same) << kLines[i].name << " / " << kLines[j].name;
    }
    // The marks are not part of assign, so they are set afterwards, one at a time: either alone
    // must make the line unequal.
    SnapshotLine continuing = line_of(kLines[i]);
    continuing.continues_above = true;
    EXPECT_NE(continuing, line_of(kLines[i])) << kLines[i].name;
    SnapshotLine early = line_of(kLines[i]);
    early.wraps_early = true;
    EXPECT_NE(early, line_of(kLines[i])) << kLines[i].name;
  }
}

// A line made over one that held another reads and compares as one made anew,
// and holds no more than a copy of it once it has held nothing larger.
TEST(SnapshotLineTest, LineMadeOverAnotherIsTheLineMadeAnew) {
  // Covers both directions for each pair, such as the 16639-byte row replaced by the empty one,
  // where leftover bytes would show in the comparison.
  for (const LineCase& before : kLines) {
    for (const LineCase& c : kLines) {
      SnapshotLine line = line_of(before);
      line.assign(c.text, c.runs);
      EXPECT_EQ(line, line_of(c)) << before.name << ", then " << c.name;
      EXPECT_EQ(runs_of(line), c.runs) << before.name << ", then " << c.name;
    }
    const SnapshotLine fresh = line_of(before);
    const SnapshotLine copy = fresh;
    EXPECT_EQ(fresh.held_bytes(), copy.held_bytes()) << before.name;
  }
}

}  // namespace
}  // namespace brovanthe
