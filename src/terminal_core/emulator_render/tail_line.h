#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "terminal_core/emulator_model/color_overrides.h"
#include "terminal_core/emulator_model/compact_line.h"
#include "terminal_core/emulator_model/grid_cell.h"
#include "terminal_core/emulator_render/drawn_line.h"

namespace brovanthe {

class TerminalGrid;

// A line of a tail render as the render found it, drawn only when the render
// is first read: until then it holds the line packed (a copy of the
// scrollback's bytes, or a screen row packed), about 150 bytes where the drawn
// cells take kilobytes, and a copy that later output cannot change. A row of
// a scrollback line that wraps keeps the whole line's bytes and its row, the
// row cut out only when drawn, unless the line is long.
//
// Whoever keeps a line owns it alone until it shares it; drawing is safe on
// any thread, once: the renders that share a line draw it under its own lock.
class TailLine {
 public:
  // Keeps line `line` of the grid, to be drawn with the cursor at
  // `cursor_column`; what this line held before is forgotten. `writer` and
  // `cells` are scratch space.
  void keep(const TerminalGrid& grid, std::size_t line, std::optional<std::size_t> cursor_column,
            CompactLineWriter& writer, std::vector<GridCell>& cells);

  // The line as draw_line draws it from the grid it was kept from, whose
  // column count and colour overrides these are; drawn on the first call,
  // later calls wait for it. `cells` is scratch space.
  const DrawnLine& draw(std::size_t columns, const ColorOverrides& overrides, std::vector<GridCell>& cells);

 private:
  std::vector<std::uint8_t> packed_;
  std::optional<std::size_t> cursor_column_;
  bool continues_above_ = false;
  // Packed here from the cells a read gives; a scrollback line's own bytes
  // are cut as a read cuts them when the screen is narrower.
  bool from_cells_ = false;
  // The packed line wraps, and this line is its row_th row.
  bool wraps_ = false;
  std::size_t row_ = 0;
  std::mutex drawing_lock_;
  std::atomic<bool> drawn_{false};
  DrawnLine line_;
};

}  // namespace brovanthe
