#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "terminal_core/emulator_model/color_overrides.h"
#include "terminal_core/emulator_model/compact_line.h"
#include "terminal_core/emulator_model/grid_cell.h"
#include "terminal_core/emulator_model/input_modes.h"

namespace brovanthe {

// The cursor as it is shown: `line` counts from the top line of the screen and
// is negative above it; on the right half of a wide character `column` is that
// of the left half.
struct GridCursor {
  std::int64_t line = 0;
  std::size_t column = 0;
  bool hidden = false;

  bool operator==(const GridCursor&) const = default;
};

// What a renderer reads of a terminal: the scrollback above the screen, the
// screen, the cursor and the colour overrides. Lines are numbered from 0, the
// oldest scrollback line, to total_lines() − 1, the bottom line of the screen.
// Const member functions only read, so concurrent readers are safe.
class TerminalGrid {
 public:
  virtual ~TerminalGrid() = default;

  virtual std::size_t columns() const = 0;
  virtual std::size_t rows() const = 0;
  virtual std::size_t scrollback_lines() const = 0;
  std::size_t total_lines() const { return scrollback_lines() + rows(); }
  // Lines dropped from the top so far, at the history's limit or by a clear of
  // it; it never falls. A line numbered n keeps its place as n − d once d more
  // have been dropped, so a client can tell a line that moved from one that changed.
  virtual std::uint64_t lines_dropped() const { return 0; }

  // Replaces `cells` with exactly columns() cells of `line` (< total_lines()).
  virtual void read_line(std::size_t line, std::vector<GridCell>& cells) const = 0;

  // A stamp of the line's content: two reads with the same column count and
  // the same stamp give the same cells and the same line_continues_above, so
  // a renderer may reuse what it drew.
  virtual std::uint64_t line_generation(std::size_t line) const = 0;

  // Whether the line goes on from the line above: the program printed the
  // two as one line, which the screen wrapped at its last column.
  virtual bool line_continues_above(std::size_t line) const = 0;

  // A line as the grid keeps it, so a renderer can draw it without copying
  // or unpacking it: packed, or as exactly the cells read_line gives. Valid
  // until the grid next changes.
  struct StoredLine {
    std::optional<CompactLine> packed;
    // With `packed`: the packed line wraps onto several lines at columns(),
    // and this is the `row`th of them, as read_wrapped_row reads it; one
    // after the first continues the line above.
    bool wraps = false;
    std::size_t row = 0;
    std::span<const GridCell> cells;
  };
  // Neither form when the grid keeps the line in no such form.
  virtual StoredLine stored_line(std::size_t /*line*/) const { return {}; }

  virtual GridCursor cursor() const = 0;
  virtual const ColorOverrides& color_overrides() const = 0;
  // Whether the screen is the alternate one, where full-screen programs draw.
  virtual bool alternate_screen() const = 0;
  // The key and mouse modes the program set; none by default.
  virtual InputModes input_modes() const { return {}; }
};

}  // namespace brovanthe
