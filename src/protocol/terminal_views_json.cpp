#include "protocol/terminal_views_json.h"

#include "base/utf8_text.h"
#include "protocol/session_id_json.h"

namespace brovanthe {

namespace {

// One body per view, instantiated for the virtual output and for the compact text output. Nested
// views go through write_value so that they stay on the same output type.
template <typename Out>
void write_value(Out& out, const SnapshotCell& cell);
template <typename Out>
void write_value(Out& out, const SnapshotLine& line);
template <typename Out>
void write_value(Out& out, const SnapshotCursor& cursor);
template <typename Out>
void write_value(Out& out, const WorkspaceWindow& window);

template <typename Out>
void write_value(Out& out, std::string_view text) {
  out.string(text);
}

template <typename Out>
void write_value(Out& out, std::uint64_t value) {
  out.unsigned_integer(value);
}

template <typename Out>
void write_value(Out& out, bool value) {
  out.boolean(value);
}

template <typename Out>
void write_value(Out& out, TerminalTarget target) {
  out.string(target_name(target));
}

template <typename Out>
void write_value(Out& out, SessionTransport transport) {
  out.string(session_transport_name(transport));
}

template <typename Out>
void write_value(Out& out, const SessionId& id) {
  write_json(out, id);
}

template <typename Out>
void write_value(Out& out, const std::optional<SessionId>& id) {
  if (id) {
    write_json(out, *id);
  } else {
    out.null();
  }
}

template <typename Out>
void write_value(Out& out, const Rgb& colour) {
  out.begin_array();
  for (const std::uint8_t component : colour) out.unsigned_integer(component);
  out.end_array();
}

template <typename Out, typename T>
void write_value(Out& out, const std::vector<T>& items) {
  out.begin_array();
  for (const T& item : items) write_value(out, item);
  out.end_array();
}

template <typename Out, typename T>
void write_field(Out& out, std::string_view key, const T& value) {
  out.key(key);
  write_value(out, value);
}

template <typename Out>
void write_value(Out& out, const SessionInfo& info) {
  out.begin_object();
  write_field(out, "id", info.id);
  write_field(out, "title", info.title);
  write_field(out, "target", info.target);
  write_field(out, "cwd", info.cwd);
  write_field(out, "command", info.command);
  write_field(out, "transport", info.transport);
  write_field(out, "output", info.output);
  write_field(out, "connected", info.connected);
  out.end_object();
}

// A cell's members after its text: its style.
template <typename Out>
void write_style_fields(Out& out, const SnapshotCell& cell) {
  write_field(out, "fg", cell.fg);
  write_field(out, "bg", cell.bg);
  write_field(out, "bold", cell.bold);
  write_field(out, "italic", cell.italic);
  write_field(out, "underlined", cell.underlined);
  if (cell.strikeout) write_field(out, "strikeout", true);
}

template <typename Out>
void write_value(Out& out, const SnapshotCell& cell) {
  out.begin_object();
  write_field(out, "text", cell.text);
  write_style_fields(out, cell);
  if (cell.wide) write_field(out, "wide", true);
  out.end_object();
}

bool same_style(const SnapshotCell& a, const SnapshotCell& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.italic == b.italic &&
         a.underlined == b.underlined && a.strikeout == b.strikeout;
}

// Whether the text is one code point: such cells share a run, one code point each.
bool one_code_point(std::string_view text) {
  std::size_t position = 0;
  return !text.empty() && decode_code_point(text, position) && position == text.size();
}

// Cells alike in style and width, written as one run: their texts joined, so
// that a line costs its text and its changes of style. A wide character's
// right half is not written: it is never drawn, and the reader puts a blank
// back after every wide character but a line's last. A cell of several code
// points, or of none, is a run of its own.
struct LineRun {
  const SnapshotCell* style = nullptr;
  std::string& text;
  bool wide = false;
  bool one_cell = false;
};

template <typename Out>
void write_run(Out& out, const LineRun& run) {
  out.begin_object();
  write_field(out, "text", std::string_view(run.text));
  write_style_fields(out, *run.style);
  if (run.wide) write_field(out, "wide", true);
  if (run.one_cell) write_field(out, "one_cell", true);
  out.end_object();
}

template <typename Out>
void write_runs(Out& out, const std::vector<SnapshotCell>& cells) {
  out.begin_array();
  // Kept by the thread: a view's runs are joined without an allocation each.
  thread_local std::string joined;
  LineRun run{.text = joined};
  std::size_t i = 0;
  while (i < cells.size()) {
    const SnapshotCell& cell = cells[i];
    const bool one_cell = !one_code_point(cell.text);
    if (run.style && (one_cell || run.one_cell || run.wide != cell.wide || !same_style(*run.style, cell))) {
      write_run(out, run);
      run.style = nullptr;
    }
    if (!run.style) {
      run.style = &cell;
      run.text.clear();
      run.wide = cell.wide;
      run.one_cell = one_cell;
    }
    run.text += cell.text;
    i += cell.wide ? 2 : 1;
  }
  if (run.style) write_run(out, run);
  out.end_array();
}

template <typename Out>
void write_value(Out& out, const SnapshotLine& line) {
  out.begin_object();
  out.key("runs");
  write_runs(out, line.cells);
  if (line.continues_above) write_field(out, "continues_above", true);
  if (line.wraps_early) write_field(out, "wraps_early", true);
  out.end_object();
}

template <typename Out>
void write_value(Out& out, const SnapshotCursor& cursor) {
  out.begin_object();
  write_field(out, "row", cursor.row);
  write_field(out, "column", cursor.column);
  write_field(out, "hidden", cursor.hidden);
  out.end_object();
}

// Written only when set, so a snapshot of a program that set none reads as before.
template <typename Out>
void write_input_mode_fields(Out& out, const SnapshotInputModes& modes) {
  if (modes.application_cursor_keys) write_field(out, "application_cursor_keys", true);
  if (modes.application_keypad) write_field(out, "application_keypad", true);
  if (modes.mouse_reports != 0) write_field(out, "mouse_reports", modes.mouse_reports);
  if (modes.mouse_sgr) write_field(out, "mouse_sgr", true);
  if (modes.at_shell_prompt) write_field(out, "at_shell_prompt", true);
}

template <typename Out>
void write_value(Out& out, const TerminalSnapshot& snapshot) {
  out.begin_object();
  write_field(out, "id", snapshot.id);
  write_field(out, "title", snapshot.title);
  write_field(out, "target", snapshot.target);
  write_field(out, "cwd", snapshot.cwd);
  write_field(out, "command", snapshot.command);
  write_field(out, "columns", snapshot.columns);
  write_field(out, "rows", snapshot.rows);
  write_field(out, "line_offset", snapshot.line_offset);
  write_field(out, "total_lines", snapshot.total_lines);
  write_field(out, "lines", snapshot.lines);
  write_field(out, "plain_text", snapshot.plain_text);
  write_field(out, "cursor", snapshot.cursor);
  write_field(out, "connected", snapshot.connected);
  write_field(out, "alternate_screen", snapshot.alternate_screen);
  write_input_mode_fields(out, snapshot.input_modes);
  out.end_object();
}

template <typename Out>
void write_value(Out& out, const WorkspaceWindow& window) {
  out.begin_object();
  write_field(out, "session_id", window.session_id);
  write_field(out, "title", window.title);
  write_field(out, "target", window.target);
  write_field(out, "cwd", window.cwd);
  write_field(out, "command", window.command);
  write_field(out, "connected", window.connected);
  write_field(out, "focused", window.focused);
  out.end_object();
}

template <typename Out>
void write_value(Out& out, const WorkspaceSnapshot& workspace) {
  out.begin_object();
  write_field(out, "active_session_id", workspace.active_session_id);
  write_field(out, "windows", workspace.windows);
  out.end_object();
}

}  // namespace

std::string_view session_transport_name(SessionTransport transport) {
  return transport == SessionTransport::snapshot ? "snapshot" : "pty";
}

void write_json(JsonWriter& out, SessionTransport transport) { write_value(out, transport); }
void write_json(CompactJsonWriter& out, SessionTransport transport) { write_value(out, transport); }
void write_json(JsonWriter& out, const SessionInfo& info) { write_value(out, info); }
void write_json(CompactJsonWriter& out, const SessionInfo& info) { write_value(out, info); }
void write_json(JsonWriter& out, const SnapshotCell& cell) { write_value(out, cell); }
void write_json(CompactJsonWriter& out, const SnapshotCell& cell) { write_value(out, cell); }
void write_json(JsonWriter& out, const SnapshotLine& line) { write_value(out, line); }
void write_json(CompactJsonWriter& out, const SnapshotLine& line) { write_value(out, line); }
void write_json(JsonWriter& out, const SnapshotCursor& cursor) { write_value(out, cursor); }
void write_json(CompactJsonWriter& out, const SnapshotCursor& cursor) { write_value(out, cursor); }
void write_json(JsonWriter& out, const TerminalSnapshot& snapshot) { write_value(out, snapshot); }
void write_json(CompactJsonWriter& out, const TerminalSnapshot& snapshot) { write_value(out, snapshot); }
void write_json(JsonWriter& out, const WorkspaceWindow& window) { write_value(out, window); }
void write_json(CompactJsonWriter& out, const WorkspaceWindow& window) { write_value(out, window); }
void write_json(JsonWriter& out, const WorkspaceSnapshot& workspace) { write_value(out, workspace); }
void write_json(CompactJsonWriter& out, const WorkspaceSnapshot& workspace) { write_value(out, workspace); }

}  // namespace brovanthe
