#include "terminal_core/rendered_tail.h"

#include <algorithm>
#include <string_view>

#include "terminal_core/emulator/terminal_render.h"

namespace brovanthe {

std::optional<RenderedTerminal> tail_of(const RenderedTerminal& rendered, std::uint64_t line_count,
                                        std::size_t reply_bytes) {
  const std::size_t held = rendered.lines.size();
  if (line_count > held && rendered.line_offset > 0) return std::nullopt;
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(line_count, held));
  const std::size_t dropped = held - kept;

  // The text's lines are joined by line feeds; a cell holds none.
  std::size_t text_start = 0;
  for (std::size_t line = 0; line < dropped; ++line)
    text_start = rendered.plain_text.find('\n', text_start) + 1;
  const std::string_view text =
      kept == 0 ? std::string_view() : std::string_view(rendered.plain_text).substr(text_start);

  std::size_t spent = 0;
  std::size_t line_start = 0;
  for (std::size_t line = dropped; line < held; ++line) {
    const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
    spent += reply_size_bound(rendered.lines[line], text.substr(line_start, line_end - line_start));
    if (spent > reply_bytes) return std::nullopt;
    line_start = line_end + 1;
  }

  RenderedTerminal tail;
  tail.columns = rendered.columns;
  tail.rows = rendered.rows;
  tail.total_lines = rendered.total_lines;
  tail.line_offset = rendered.line_offset + dropped;
  tail.lines.assign(rendered.lines.end() - static_cast<std::ptrdiff_t>(kept), rendered.lines.end());
  tail.plain_text = text;
  const SnapshotCursor& cursor = rendered.cursor;
  const bool shows = !cursor.hidden && cursor.row >= dropped;
  tail.cursor = SnapshotCursor{shows ? cursor.row - dropped : 0, cursor.column, !shows};
  return tail;
}

}  // namespace brovanthe
