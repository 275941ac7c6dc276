#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/protocol/terminal_views.h"
#include "terminal_core/emulator/rendered_terminal.h"
#include "terminal_core/emulator/terminal_grid.h"

namespace brovanthe {

// Renders the last lines of a grid exactly as render_terminal does, but draws
// again only the lines whose stamp changed since its previous call; the others
// are copied from what that call drew. The cursor's line is always drawn, as
// its cell differs from the cached one. Not synchronised: one caller at a time.
class TailRenderer {
 public:
  RenderedTerminal render(const TerminalGrid& grid, std::uint64_t line_limit);

 private:
  struct DrawnLine {
    SnapshotLine line;
    std::string text;
  };

  // What the previous call drew without the cursor, by line stamp; valid for
  // this column count and these colour overrides only.
  std::unordered_map<std::uint64_t, DrawnLine> drawn_;
  std::size_t columns_ = 0;
  ColorOverrides overrides_{};
  std::vector<GridCell> cells_;
};

}  // namespace brovanthe
