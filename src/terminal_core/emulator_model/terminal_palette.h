#pragma once

#include "terminal_core/emulator_model/color_overrides.h"
#include "terminal_core/emulator_model/grid_color.h"

namespace brovanthe {

inline constexpr Rgb kDefaultForeground{225, 232, 240};  // #E1E8F0
inline constexpr Rgb kDefaultBackground{12, 18, 24};     // #0C1218

// The final colour of a cell colour: direct colours as they are; indexed
// colours from the palette, the 6×6×6 cube and the grey ramp, never
// overridden; named colours from the overrides, else from the palette.
Rgb resolve_cell_color(const ColorOverrides& overrides, const GridColor& color, bool is_foreground);

// The colour a faint character is drawn in. `shown` is the grid colour shown
// as its foreground (after inverse), `fg` and `bg` the colours it resolved to.
// Named colours 0–7 and the default foreground take their dim named colours
// (259–266, 268) unless the application overrode them; any other colour moves
// a third of the way toward the background.
Rgb faint_foreground(const ColorOverrides& overrides, const GridColor& shown, const Rgb& fg, const Rgb& bg);

}  // namespace brovanthe
