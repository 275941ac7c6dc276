#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/protocol/terminal_views.h"
#include "terminal_core/emulator/rendered_terminal.h"
#include "terminal_core/emulator/terminal_grid.h"

namespace brovanthe {

// A line as drawn, with its plain text. Never changed once drawn, so renders
// that show the same unchanged line share it.
struct DrawnLine {
  SnapshotLine line;
  std::string text;
};

// The last lines of a grid as TailRenderer draws them: a RenderedTerminal
// whose lines are shared with earlier and later renders. Copying it copies
// pointers, not cells.
struct RenderedTail {
  RenderedTerminal frame;  // everything but the lines, which are below
  std::vector<std::shared_ptr<const DrawnLine>> lines;

  // The same render with its lines copied out.
  RenderedTerminal expanded() const;
};

// Renders the last lines of a grid exactly as render_terminal does, but draws
// again only the lines whose stamp changed since its previous call; the others
// are shared with what that call drew. The cursor's line is always drawn, as
// its cell differs from the cached one. Not synchronised: one caller at a time.
class TailRenderer {
 public:
  RenderedTail render(const TerminalGrid& grid, std::uint64_t line_limit);

 private:
  struct CachedLine {
    std::uint64_t stamp = 0;
    std::shared_ptr<const DrawnLine> drawn;
  };

  // What the previous call drew without the cursor, sorted by line stamp;
  // valid for this column count and these colour overrides only. Vectors
  // reused from call to call: no allocation for a line that stays.
  std::vector<CachedLine> drawn_;
  std::vector<CachedLine> kept_;
  std::size_t columns_ = 0;
  ColorOverrides overrides_{};
  std::vector<GridCell> cells_;
};

}  // namespace brovanthe
