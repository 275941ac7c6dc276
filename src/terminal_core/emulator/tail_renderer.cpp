#include "terminal_core/emulator/tail_renderer.h"

#include <algorithm>
#include <utility>

#include "terminal_core/emulator/terminal_render.h"

namespace brovanthe {

RenderedTerminal RenderedTail::expanded() const {
  RenderedTerminal rendered = frame;
  rendered.lines.reserve(lines.size());
  for (const auto& drawn : lines) rendered.lines.push_back(drawn->line);
  return rendered;
}

RenderedTail TailRenderer::render(const TerminalGrid& grid, std::uint64_t line_limit) {
  const RenderWindow window = choose_render_window(grid.total_lines(), std::nullopt, line_limit);
  RenderedTail rendered{window_frame(grid, window), {}};
  if (grid.columns() != columns_ || grid.color_overrides() != overrides_) {
    drawn_.clear();
    columns_ = grid.columns();
    overrides_ = grid.color_overrides();
  }

  // The lines kept for the next call, sorted by stamp below.
  kept_.clear();
  rendered.lines.reserve(window.end - window.first);
  std::size_t text_bytes = 0;
  std::size_t next_guess = 0;  // unchanged lines mostly follow one another in stamp order
  for (std::uint64_t line = window.first; line < window.end; ++line) {
    const std::optional<std::size_t> cursor_column =
        cursor_column_on(rendered.frame.cursor, line - window.first);
    const std::uint64_t stamp = grid.line_generation(line);
    auto cached = drawn_.begin() + static_cast<std::ptrdiff_t>(next_guess);
    if (next_guess >= drawn_.size() || cached->stamp != stamp) {
      cached = std::lower_bound(drawn_.begin(), drawn_.end(), stamp,
                                [](const CachedLine& entry, std::uint64_t key) { return entry.stamp < key; });
    }
    // A line shown twice (equal stamps) was moved to kept_ the first time.
    const bool found = cached != drawn_.end() && cached->stamp == stamp && cached->drawn;
    if (found) next_guess = static_cast<std::size_t>(cached - drawn_.begin()) + 1;
    if (found && !cursor_column) rendered.lines.push_back(cached->drawn);
    // The cursor's line is drawn with the cursor; what was drawn without it
    // stays for when the cursor has left.
    if (found) kept_.push_back(std::move(*cached));
    if (!found || cursor_column) {
      grid.read_line(line, cells_);
      SnapshotLine drawn_line = render_grid_line(cells_, columns_, overrides_, cursor_column);
      std::string text = row_plain_text(drawn_line);
      auto drawn = std::make_shared<const DrawnLine>(DrawnLine{std::move(drawn_line), std::move(text)});
      if (!cursor_column) kept_.push_back(CachedLine{stamp, drawn});
      rendered.lines.push_back(std::move(drawn));
    }
    text_bytes += rendered.lines.back()->text.size() + 1;
  }
  const auto by_stamp = [](const CachedLine& a, const CachedLine& b) { return a.stamp < b.stamp; };
  // Output written top to bottom leaves the lines in stamp order already.
  if (!std::is_sorted(kept_.begin(), kept_.end(), by_stamp)) std::sort(kept_.begin(), kept_.end(), by_stamp);
  // Lines that left the window are forgotten.
  std::swap(drawn_, kept_);
  kept_.clear();

  std::string& plain_text = rendered.frame.plain_text;
  plain_text.reserve(text_bytes);
  for (std::size_t i = 0; i < rendered.lines.size(); ++i) {
    if (i > 0) plain_text += '\n';
    plain_text += rendered.lines[i]->text;
  }
  return rendered;
}

}  // namespace brovanthe
