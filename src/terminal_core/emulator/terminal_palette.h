#pragma once

#include "terminal_core/emulator/color_overrides.h"
#include "terminal_core/emulator/grid_color.h"

namespace brovanthe {

inline constexpr Rgb kDefaultForeground{225, 232, 240};  // #E1E8F0
inline constexpr Rgb kDefaultBackground{12, 18, 24};     // #0C1218

// The final colour of a cell colour: direct colours as they are; indexed
// colours from the palette, the 6×6×6 cube and the grey ramp, never
// overridden; named colours from the overrides, else from the palette.
Rgb resolve_cell_color(const ColorOverrides& overrides, const GridColor& color, bool is_foreground);

}  // namespace brovanthe
