#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "terminal_core/emulator_model/compact_line.h"
#include "terminal_core/emulator_model/terminal_grid.h"
#include "terminal_core/emulator_render/drawn_line.h"
#include "terminal_core/emulator_render/rendered_terminal.h"
#include "terminal_core/emulator_render/tail_line.h"

namespace brovanthe {

// The last lines of a grid as TailRenderer renders them. The lines new since
// the renderer's previous render are drawn when a reader first asks for them,
// on the reader's thread: the render keeps what drawing them needs, so no read
// waits on the grid, and a line nobody asks for is never drawn. The other
// lines are shared with earlier renders. Copies share one render; a line or
// text handed out never changes.
class RenderedTail {
 public:
  // The sizes, the offset and the cursor; no lines, no text.
  const RenderedTerminal& frame() const;
  std::size_t line_count() const;
  // Lines `first` (≤ line_count()) to the last, drawn by the first call that
  // asks for each, on any thread; valid while the render is.
  std::span<const DrawnLine* const> lines_from(std::size_t first) const;
  // Every line's text joined by line feeds, made by the first call.
  const std::string& plain_text() const;
  // The render with its lines copied out.
  RenderedTerminal expanded() const;

 private:
  friend class TailRenderer;
  struct Kept;

  explicit RenderedTail(std::shared_ptr<Kept> kept) : kept_(std::move(kept)) {}

  std::shared_ptr<Kept> kept_;
};

// Renders the last lines of a grid exactly as render_terminal does, but keeps
// anew only the lines whose stamp changed since its previous call; the others
// are shared with what that call kept. The cursor's line is always kept anew,
// as its cell differs from the shared one. A line's last owner, on any thread,
// gives it back for a later line to be kept in its storage. Not synchronised:
// one caller at a time; its renders may be read on any thread.
class TailRenderer {
 public:
  TailRenderer();

  RenderedTail render(const TerminalGrid& grid, std::uint64_t line_limit);

 private:
  class LinePool;
  struct GiveBack;

  std::shared_ptr<TailLine> keep(const TerminalGrid& grid, std::uint64_t line,
                                 std::optional<std::size_t> cursor_column);

  struct CachedLine {
    std::uint64_t stamp = 0;
    std::shared_ptr<TailLine> line;
  };

  // What the previous call kept without the cursor, sorted by line stamp;
  // valid for this column count and these colour overrides only. Vectors
  // reused from call to call: no allocation for a line that stays.
  std::vector<CachedLine> cached_;
  std::vector<CachedLine> next_cached_;
  std::size_t columns_ = 0;
  ColorOverrides overrides_{};
  std::vector<GridCell> cells_;
  CompactLineWriter writer_;
  std::shared_ptr<LinePool> pool_;
};

}  // namespace brovanthe
