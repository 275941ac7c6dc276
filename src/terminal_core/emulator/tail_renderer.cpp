#include "terminal_core/emulator/tail_renderer.h"

#include <utility>

#include "terminal_core/emulator/terminal_render.h"

namespace brovanthe {

RenderedTerminal TailRenderer::render(const TerminalGrid& grid, std::uint64_t line_limit) {
  const RenderWindow window = choose_render_window(grid.total_lines(), std::nullopt, line_limit);
  RenderedTerminal rendered = window_frame(grid, window);
  if (grid.columns() != columns_ || grid.color_overrides() != overrides_) {
    drawn_.clear();
    columns_ = grid.columns();
    overrides_ = grid.color_overrides();
  }

  // Lines that left the window are dropped with the old map; kept ones move
  // their nodes across, so an unchanged line costs no allocation here.
  std::unordered_map<std::uint64_t, DrawnLine> kept;
  kept.reserve(window.end - window.first);
  rendered.lines.reserve(window.end - window.first);
  for (std::uint64_t line = window.first; line < window.end; ++line) {
    if (line > window.first) rendered.plain_text += '\n';
    const std::optional<std::size_t> cursor_column = cursor_column_on(rendered.cursor, line - window.first);
    const std::uint64_t stamp = grid.line_generation(line);
    auto node = drawn_.extract(stamp);
    if (node && !cursor_column) {
      rendered.lines.push_back(node.mapped().line);
      rendered.plain_text += node.mapped().text;
      kept.insert(std::move(node));
      continue;
    }
    // The cursor's line is drawn with the cursor; what was drawn without it
    // stays for when the cursor has left.
    if (node) kept.insert(std::move(node));
    grid.read_line(line, cells_);
    DrawnLine drawn{render_grid_line(cells_, columns_, overrides_, cursor_column), {}};
    drawn.text = row_plain_text(drawn.line);
    rendered.lines.push_back(drawn.line);
    rendered.plain_text += drawn.text;
    if (!cursor_column) kept.insert_or_assign(stamp, std::move(drawn));
  }
  drawn_ = std::move(kept);
  return rendered;
}

}  // namespace brovanthe
