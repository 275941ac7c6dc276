/*
 * Derives plain text, line-free copies and a memory estimate from snapshots. Text given in
 * `plain_text` wins; otherwise it is joined from the lines, run by run.
 */
#include "protocol/terminal_views.h"

namespace brovanthe {

std::string joined_plain_text(std::span<const SnapshotLine> lines) {
  std::size_t bytes = 0;
  // One byte more per line for its line feed. Blanks added for empty cells are not counted, so the
  // string may still grow past this.
  for (const SnapshotLine& line : lines) bytes += line.text().size() + 1;
  std::string text;
  text.reserve(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The feed goes between lines: three lines get two, and no lines give an empty text.
    if (i > 0) text += '\n';
    append_plain_text(lines[i], text);
  }
  return text;
}

std::string plain_text_of(const TerminalSnapshot& snapshot) {
  return snapshot.plain_text.empty() ? joined_plain_text(snapshot.lines) : snapshot.plain_text;
}

TerminalSnapshot without_lines(const TerminalSnapshot& snapshot) {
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
  return plain;
}

TerminalSnapshot plain_text_copy(const TerminalSnapshot& snapshot) {
  TerminalSnapshot plain = without_lines(snapshot);
  // Taken from the original, since the copy no longer has the lines to join.
  plain.plain_text = plain_text_of(snapshot);
  return plain;
}

// Appends to what `text` already holds. A run stores only its end, so its start is the end of the
// run before: ends 3, 3 and 5 give bytes 0 to 3, a blank for the empty second run, then bytes 3 to
// 5.
void append_plain_text(const SnapshotLine& line, std::string& text) {
  const std::string_view line_text = line.text();
  std::size_t start = 0;
  for (const SnapshotRun& run : line.runs()) {
    // A cell of no code points shows as a blank.
    if (run.end == start) {
      text += ' ';
    } else {
      text.append(line_text.substr(start, run.end - start));
    }
    start = run.end;
  }
}

// Adds what the strings and lines hold to the size of the struct itself. The line vector counts by
// capacity, as its spare slots take memory too, and each line then adds what it holds besides.
std::size_t snapshot_bytes(const TerminalSnapshot& snapshot) {
  std::size_t bytes = sizeof(snapshot) + string_held_bytes(snapshot.plain_text) +
                      string_held_bytes(snapshot.title) + string_held_bytes(snapshot.cwd) +
                      string_held_bytes(snapshot.command) + snapshot.lines.capacity() * sizeof(SnapshotLine);
  for (const SnapshotLine& line : snapshot.lines) bytes += line.held_bytes();
  return bytes;
}

}  // namespace brovanthe
