#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/terminal_views.h"

namespace brovanthe {

// A rendered window of a grid's lines: its sizes, where the window starts, its
// lines with final colours (which hold its text), the cursor, which screen shows and the program's key
// and mouse modes. It knows nothing of the session: that part is added when a snapshot is served.
struct RenderedTerminal {
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  std::uint64_t line_offset = 0;
  std::uint64_t total_lines = 0;
  // TerminalGrid::lines_dropped when rendered.
  std::uint64_t lines_dropped = 0;
  std::vector<SnapshotLine> lines;
  SnapshotCursor cursor;
  bool alternate_screen = false;
  SnapshotInputModes input_modes;

  bool operator==(const RenderedTerminal&) const = default;
};

}  // namespace brovanthe
