#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal_core/emulator/drawn_line.h"
#include "terminal_core/emulator/rendered_terminal.h"
#include "terminal_core/emulator/terminal_grid.h"

namespace brovanthe {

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
// its cell differs from the cached one. A line's last owner, on any thread,
// gives it back for a later line to be drawn over its storage. Not
// synchronised: one caller at a time.
class TailRenderer {
 public:
  TailRenderer();

  RenderedTail render(const TerminalGrid& grid, std::uint64_t line_limit);
  // The same render into `into`, whose storage is reused: pass it a render
  // nobody reads any more, such as the one this one replaces.
  void render(const TerminalGrid& grid, std::uint64_t line_limit, RenderedTail& into);

 private:
  class LinePool;
  struct GiveBack;

  std::shared_ptr<const DrawnLine> draw(const TerminalGrid& grid, std::uint64_t line,
                                        std::optional<std::size_t> cursor_column);

  struct CachedLine {
    std::uint64_t stamp = 0;
    std::shared_ptr<const DrawnLine> drawn;
    // Where the line's text is in previous_text_; npos when it is not there.
    std::size_t text_at = 0;
    std::size_t text_size = 0;  // the drawn line's, kept here to spare a read of it
  };
  // A part of the text: one new line's, or unchanged lines' in previous_text_.
  struct TextPiece {
    const char* data = nullptr;
    std::size_t size = 0;
    bool in_previous_text = false;
  };

  void add_text_piece(const char* data, std::size_t size, bool in_previous_text);

  // What the previous call drew without the cursor, sorted by line stamp;
  // valid for this column count and these colour overrides only. Vectors
  // reused from call to call: no allocation for a line that stays.
  std::vector<CachedLine> drawn_;
  std::vector<CachedLine> kept_;
  std::size_t columns_ = 0;
  ColorOverrides overrides_{};
  std::vector<GridCell> cells_;
  std::shared_ptr<LinePool> pool_;
  // The previous call's text: the text of unchanged lines is copied from it
  // in runs, not gathered line by line.
  std::string previous_text_;
  std::vector<TextPiece> text_pieces_;
};

}  // namespace brovanthe
