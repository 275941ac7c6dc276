#pragma once

#include <vterm.h>

#include <cstdint>
#include <span>
#include <vector>

#include "terminal_core/emulator/compact_line.h"
#include "terminal_core/emulator/grid_cell.h"

namespace brovanthe {

// libvterm marks the right half of a wide character with this code point.
inline constexpr std::uint32_t kVTermWideSpacer = 0xFFFFFFFF;

// The default colours of a libvterm screen, which default-coloured cells carry.
struct VTermDefaultColors {
  VTermColor fg;
  VTermColor bg;
};

// libvterm keeps palette entries 0–15 as indexed colours whether they came from
// SGR 30–37/90–97 or from 38;5;n; both become named colours here so the
// application's palette overrides apply to them.
// Converts a row of cells; `out` gets one cell per input cell.
void grid_cells_from_vterm(std::span<const VTermScreenCell> cells, std::vector<GridCell>& out);

// Packs a row straight into a scrollback line, without the GridCell step.
void pack_vterm_cells(std::span<const VTermScreenCell> cells, CompactLineWriter& writer);

// The reverse, for scrollback lines handed back to libvterm.
VTermScreenCell vterm_cell_from_grid(const GridCell& cell, const VTermDefaultColors& defaults);

}  // namespace brovanthe
