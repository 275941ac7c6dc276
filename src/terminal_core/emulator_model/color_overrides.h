#pragma once

#include <array>
#include <optional>

#include "terminal_core/emulator_model/grid_color.h"

namespace brovanthe {

// Colours the application running in the terminal has set in place of the
// palette, indexed like the named colours (0–255 palette entries, 256–268 the
// special colours).
using ColorOverrides = std::array<std::optional<Rgb>, named_color::kCount>;

}  // namespace brovanthe
