#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "terminal_core/emulator_render/rendered_terminal.h"
#include "terminal_core/emulator_render/tail_renderer.h"

namespace brovanthe {

// The last `line_count` lines of a render of a grid's last lines, equal to
// render_terminal's tail of the same grid with the same `reply_bytes`: the
// sizes, the offset, the lines, the cursor where it shows.
// Nothing when the render holds fewer lines than the tail asks and the grid
// has more, or when the tail would go beyond `reply_bytes`.
std::optional<RenderedTerminal> tail_of(const RenderedTail& rendered, std::uint64_t line_count,
                                        std::size_t reply_bytes);

}  // namespace brovanthe
