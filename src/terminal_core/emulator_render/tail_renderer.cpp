#include "terminal_core/emulator_render/tail_renderer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "terminal_core/emulator_render/terminal_render.h"

namespace brovanthe {

struct RenderedTail::Kept {
  // Taken by a read that draws: readers of other renders, which may share
  // lines with this one, draw theirs meanwhile, each line under its own lock.
  std::mutex drawing_lock;
  RenderedTerminal frame;
  // The grid's when the lines were kept.
  std::size_t columns = 0;
  ColorOverrides overrides{};
  std::vector<std::shared_ptr<TailLine>> lines;
  // The drawn lines, one entry per line, filled from the end as readers ask:
  // the entries from drawn_from on are set, and never change after.
  std::vector<const DrawnLine*> drawn;
  std::atomic<std::size_t> drawn_from{0};
  // Set once the text is made.
  std::atomic<bool> has_text{false};
  std::string text;
};

const RenderedTerminal& RenderedTail::frame() const { return kept_->frame; }

std::size_t RenderedTail::line_count() const { return kept_->lines.size(); }

std::span<const DrawnLine* const> RenderedTail::lines_from(std::size_t first) const {
  Kept& kept = *kept_;
  if (kept.drawn_from.load(std::memory_order_acquire) > first) {
    std::lock_guard lock(kept.drawing_lock);
    const std::size_t drawn_from = kept.drawn_from.load(std::memory_order_relaxed);
    std::vector<GridCell> cells;
    for (std::size_t line = first; line < drawn_from; ++line)
      kept.drawn[line] = &kept.lines[line]->draw(kept.columns, kept.overrides, cells);
    kept.drawn_from.store(std::min(first, drawn_from), std::memory_order_release);
  }
  return std::span<const DrawnLine* const>(kept.drawn).subspan(first);
}

const std::string& RenderedTail::plain_text() const {
  const std::span<const DrawnLine* const> lines = lines_from(0);
  Kept& kept = *kept_;
  if (!kept.has_text.load(std::memory_order_acquire)) {
    std::lock_guard lock(kept.drawing_lock);
    if (!kept.has_text.load(std::memory_order_relaxed)) {
      kept.text = joined_text(lines);
      kept.has_text.store(true, std::memory_order_release);
    }
  }
  return kept.text;
}

RenderedTerminal RenderedTail::expanded() const {
  RenderedTerminal rendered = frame();
  const std::span<const DrawnLine* const> lines = lines_from(0);
  rendered.lines.reserve(lines.size());
  for (const DrawnLine* line : lines) rendered.lines.push_back(line->line);
  return rendered;
}

// Lines given back by their last owner. Keeping a line in one that left the
// tail costs no allocation, and drawing it overwrites its cells' text in
// place. A flood of output replaces every line of the tail at each refresh:
// a tail's worth of lines are kept; the rest are freed.
class TailRenderer::LinePool {
 public:
  static constexpr std::size_t kLimit = 512;

  std::unique_ptr<TailLine> take() {
    {
      std::lock_guard lock(lock_);
      if (!lines_.empty()) {
        std::unique_ptr<TailLine> line = std::move(lines_.back());
        lines_.pop_back();
        return line;
      }
    }
    return std::make_unique<TailLine>();
  }

  // Lock order: a leaf; the last owner may hold any other lock.
  void give_back(std::unique_ptr<TailLine> line) {
    std::lock_guard lock(lock_);
    if (lines_.size() < kLimit) lines_.push_back(std::move(line));
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<TailLine>> lines_;
};

// The deleter of a kept line: its last owner gives it back to the pool, which
// outlives the renderer while lines remain.
struct TailRenderer::GiveBack {
  std::shared_ptr<LinePool> pool;
  void operator()(TailLine* line) const { pool->give_back(std::unique_ptr<TailLine>(line)); }
};

TailRenderer::TailRenderer() : pool_(std::make_shared<LinePool>()) {}

std::shared_ptr<TailLine> TailRenderer::keep(const TerminalGrid& grid, std::uint64_t line,
                                             std::optional<std::size_t> cursor_column) {
  std::unique_ptr<TailLine> kept = pool_->take();
  kept->keep(grid, line, cursor_column, writer_, cells_);
  return std::shared_ptr<TailLine>(kept.release(), GiveBack{pool_});
}

RenderedTail TailRenderer::render(const TerminalGrid& grid, std::uint64_t line_limit) {
  const RenderWindow window = choose_render_window(grid.total_lines(), std::nullopt, line_limit);
  auto rendered = std::make_shared<RenderedTail::Kept>();
  rendered->frame = window_frame(grid, window);
  if (grid.columns() != columns_ || grid.color_overrides() != overrides_) {
    cached_.clear();
    columns_ = grid.columns();
    overrides_ = grid.color_overrides();
  }
  rendered->columns = columns_;
  rendered->overrides = overrides_;

  next_cached_.clear();
  std::vector<std::shared_ptr<TailLine>>& lines = rendered->lines;
  lines.reserve(window.end - window.first);
  std::size_t next_guess = 0;  // unchanged lines mostly follow one another in stamp order
  for (std::uint64_t line = window.first; line < window.end; ++line) {
    const std::optional<std::size_t> cursor_column =
        cursor_column_on(rendered->frame.cursor, line - window.first);
    const std::uint64_t stamp = grid.line_generation(line);
    auto cached = cached_.begin() + static_cast<std::ptrdiff_t>(next_guess);
    if (next_guess >= cached_.size() || cached->stamp != stamp) {
      cached = std::lower_bound(cached_.begin(), cached_.end(), stamp,
                                [](const CachedLine& entry, std::uint64_t key) { return entry.stamp < key; });
    }
    // A line shown twice (equal stamps) was moved to next_cached_ the first time.
    const bool found = cached != cached_.end() && cached->stamp == stamp && cached->line;
    if (found) next_guess = static_cast<std::size_t>(cached - cached_.begin()) + 1;
    if (found && !cursor_column) {
      lines.push_back(cached->line);
      next_cached_.push_back(CachedLine{stamp, std::move(cached->line)});
      continue;
    }
    // The cursor's line is kept with the cursor; what was kept without it
    // stays for when the cursor has left.
    if (found) next_cached_.push_back(CachedLine{stamp, std::move(cached->line)});
    std::shared_ptr<TailLine> kept = keep(grid, line, cursor_column);
    if (!cursor_column) next_cached_.push_back(CachedLine{stamp, kept});
    lines.push_back(std::move(kept));
  }
  const auto by_stamp = [](const CachedLine& a, const CachedLine& b) { return a.stamp < b.stamp; };
  // Output written top to bottom leaves the lines in stamp order already.
  if (!std::is_sorted(next_cached_.begin(), next_cached_.end(), by_stamp))
    std::sort(next_cached_.begin(), next_cached_.end(), by_stamp);
  // Lines that left the window are forgotten.
  std::swap(cached_, next_cached_);
  next_cached_.clear();
  rendered->drawn.resize(lines.size());
  rendered->drawn_from.store(lines.size(), std::memory_order_relaxed);
  return RenderedTail(std::move(rendered));
}

}  // namespace brovanthe
