#include "protocol/terminal_views.h"

namespace brovanthe {

TerminalSnapshot plain_text_copy(const TerminalSnapshot& snapshot) {
  // Bound by position, so a field added to the snapshot stops this from
  // compiling until it is copied here too. The lines, most of a snapshot, are
  // not copied only to be dropped.
  const auto& [id, title, target, cwd, command, columns, rows, line_offset, total_lines, lines, plain_text,
               cursor, connected, alternate_screen, input_modes, lines_dropped] = snapshot;
  TerminalSnapshot plain{.id = id,
                         .title = title,
                         .target = target,
                         .cwd = cwd,
                         .command = command,
                         .columns = columns,
                         .rows = rows,
                         .line_offset = line_offset,
                         .total_lines = total_lines,
                         .lines = {},
                         .plain_text = plain_text,
                         .cursor = cursor,
                         .connected = connected,
                         .alternate_screen = alternate_screen,
                         .input_modes = input_modes,
                         .lines_dropped = lines_dropped};
  if (plain.plain_text.empty()) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) plain.plain_text += '\n';
      for (const SnapshotCell& cell : lines[i].cells) plain.plain_text += cell.text;
    }
  }
  return plain;
}

}  // namespace brovanthe
