#pragma once

#include <cstddef>
#include <string_view>

#include "base/utf8_text.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// A wide character's right half as a line of cells holds it: a blank in the
// default colours.
inline constexpr SnapshotStyle kRightHalfStyle{.fg = {225, 232, 240}, .bg = {12, 18, 24}};

// Calls `cell(text, style, wide)` for each cell of the line as older clients
// read it, one per column: after each wide character but the line's last its
// right half. The style is read from the packed line as the cells go: it
// holds only during the call.
template <typename Cell>
void for_each_cell(const SnapshotLine& line, Cell&& cell) {
  const std::string_view text = line.text();
  const SnapshotRuns runs = line.runs();
  std::size_t start = 0;
  for (SnapshotRunIterator at = runs.begin(); at != runs.end(); ++at) {
    const SnapshotRun& run = *at;
    const std::string_view run_text = text.substr(0, run.end);
    std::size_t position = start;
    // A run of one cell is one whatever its text, also an empty one.
    bool one_more = run.one_cell;
    while (one_more || position < run.end) {
      const std::size_t first = position;
      if (run.one_cell) {
        position = run.end;
      } else if (static_cast<unsigned char>(run_text[position]) < 0x80) {
        ++position;
      } else {
        next_code_point(run_text, position);
      }
      one_more = false;
      cell(run_text.substr(first, position - first), run.style, run.wide);
      const bool last_cell = at.last() && position >= run.end;
      if (run.wide && !last_cell) cell(" ", kRightHalfStyle, false);
    }
    start = run.end;
  }
}

}  // namespace brovanthe
