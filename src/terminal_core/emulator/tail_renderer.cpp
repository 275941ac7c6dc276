#include "terminal_core/emulator/tail_renderer.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "terminal_core/emulator/terminal_render.h"

namespace brovanthe {

RenderedTerminal RenderedTail::expanded() const {
  RenderedTerminal rendered = frame;
  rendered.lines.reserve(lines.size());
  for (const auto& drawn : lines) rendered.lines.push_back(drawn->line);
  return rendered;
}

// Lines given back by their last owner. Drawing over a line that left the
// tail costs no allocation, and its cells' text is overwritten in place. A few
// refreshes' worth of lines are kept; the rest are freed.
class TailRenderer::LinePool {
 public:
  static constexpr std::size_t kLimit = 64;

  std::unique_ptr<DrawnLine> take() {
    {
      std::lock_guard lock(lock_);
      if (!lines_.empty()) {
        std::unique_ptr<DrawnLine> line = std::move(lines_.back());
        lines_.pop_back();
        return line;
      }
    }
    return std::make_unique<DrawnLine>();
  }

  // Lock order: a leaf; the last owner may hold any other lock.
  void give_back(std::unique_ptr<DrawnLine> line) {
    std::lock_guard lock(lock_);
    if (lines_.size() < kLimit) lines_.push_back(std::move(line));
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<DrawnLine>> lines_;
};

// The deleter of a drawn line: its owners share it as const, and the last
// one gives it back to the pool, which outlives the renderer while lines remain.
struct TailRenderer::GiveBack {
  std::shared_ptr<LinePool> pool;
  void operator()(const DrawnLine* line) const {
    // Made by the pool as a non-const object: the cast is safe.
    pool->give_back(std::unique_ptr<DrawnLine>(const_cast<DrawnLine*>(line)));
  }
};

TailRenderer::TailRenderer() : pool_(std::make_shared<LinePool>()) {}

std::shared_ptr<const DrawnLine> TailRenderer::draw(const TerminalGrid& grid, std::uint64_t line,
                                                    std::optional<std::size_t> cursor_column) {
  std::unique_ptr<DrawnLine> drawn = pool_->take();
  draw_line(grid, line, cursor_column, cells_, *drawn);
  return std::shared_ptr<const DrawnLine>(drawn.release(), GiveBack{pool_});
}

RenderedTail TailRenderer::render(const TerminalGrid& grid, std::uint64_t line_limit) {
  RenderedTail rendered;
  render(grid, line_limit, rendered);
  return rendered;
}

void TailRenderer::render(const TerminalGrid& grid, std::uint64_t line_limit, RenderedTail& rendered) {
  const RenderWindow window = choose_render_window(grid.total_lines(), std::nullopt, line_limit);
  std::string plain_text = std::move(rendered.frame.plain_text);
  plain_text.clear();
  rendered.frame = window_frame(grid, window);
  rendered.lines.clear();
  if (grid.columns() != columns_ || grid.color_overrides() != overrides_) {
    drawn_.clear();
    columns_ = grid.columns();
    overrides_ = grid.color_overrides();
  }

  // The lines kept for the next call, sorted by stamp below.
  kept_.clear();
  text_pieces_.clear();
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
    const std::size_t text_at = line == window.first ? 0 : text_bytes + 1;
    std::size_t text_size = 0;
    if (found && !cursor_column) {
      next_guess = static_cast<std::size_t>(cached - drawn_.begin()) + 1;
      text_size = cached->text_size;
      if (cached->text_at != std::string::npos) {
        add_text_piece(previous_text_.data() + cached->text_at, text_size, true);
      } else {
        add_text_piece(cached->drawn->text.data(), text_size, false);
      }
      rendered.lines.push_back(cached->drawn);
      kept_.push_back(CachedLine{stamp, std::move(cached->drawn), text_at, text_size});
    } else {
      // The cursor's line is drawn with the cursor, and its text may differ
      // (blanks up to the cursor); what was drawn without it stays for when
      // the cursor has left, its text in no render's text.
      if (found) {
        next_guess = static_cast<std::size_t>(cached - drawn_.begin()) + 1;
        kept_.push_back(CachedLine{stamp, std::move(cached->drawn), std::string::npos, cached->text_size});
      }
      std::shared_ptr<const DrawnLine> drawn = draw(grid, line, cursor_column);
      text_size = drawn->text.size();
      add_text_piece(drawn->text.data(), text_size, false);
      if (!cursor_column) kept_.push_back(CachedLine{stamp, drawn, text_at, text_size});
      rendered.lines.push_back(std::move(drawn));
    }
    text_bytes = text_at + text_size;
  }
  const auto by_stamp = [](const CachedLine& a, const CachedLine& b) { return a.stamp < b.stamp; };
  // Output written top to bottom leaves the lines in stamp order already.
  if (!std::is_sorted(kept_.begin(), kept_.end(), by_stamp)) std::sort(kept_.begin(), kept_.end(), by_stamp);
  // Lines that left the window are forgotten.
  std::swap(drawn_, kept_);
  kept_.clear();

  plain_text.reserve(text_bytes);
  for (std::size_t i = 0; i < text_pieces_.size(); ++i) {
    if (i > 0) plain_text += '\n';
    plain_text.append(text_pieces_[i].data, text_pieces_[i].size);
  }
  previous_text_ = plain_text;
  rendered.frame.plain_text = std::move(plain_text);
}

void TailRenderer::add_text_piece(const char* data, std::size_t size, bool in_previous_text) {
  // Consecutive lines of the previous text are one piece, line feeds and all.
  if (in_previous_text && !text_pieces_.empty() && text_pieces_.back().in_previous_text &&
      text_pieces_.back().data + text_pieces_.back().size + 1 == data) {
    text_pieces_.back().size += 1 + size;
    return;
  }
  text_pieces_.push_back(TextPiece{data, size, in_previous_text});
}

}  // namespace brovanthe
