#include "protocol/terminal_views_json.h"

#include <optional>
#include <vector>

#include "base/utf8_text.h"
#include "protocol/session_id_json.h"
#include "protocol/snapshot_line_cells.h"

namespace brovanthe {

namespace {

// One body per view, instantiated for the virtual output and for the compact text output. Nested
// views go through write_value so that they stay on the same output type.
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
void write_style_fields(Out& out, const SnapshotStyle& style) {
  write_field(out, "fg", style.fg);
  write_field(out, "bg", style.bg);
  write_field(out, "bold", style.bold);
  write_field(out, "italic", style.italic);
  write_field(out, "underlined", style.underlined);
  if (style.strikeout) write_field(out, "strikeout", true);
}

// A run's style members that differ from those of the run before it; all of
// them for a line's first run (but strikeout, written only when set).
template <typename Out>
void write_changed_style_fields(Out& out, const SnapshotStyle& style, const SnapshotStyle* before) {
  if (!before || style.fg != before->fg) write_field(out, "fg", style.fg);
  if (!before || style.bg != before->bg) write_field(out, "bg", style.bg);
  if (!before || style.bold != before->bold) write_field(out, "bold", style.bold);
  if (!before || style.italic != before->italic) write_field(out, "italic", style.italic);
  if (!before || style.underlined != before->underlined) write_field(out, "underlined", style.underlined);
  if (before ? style.strikeout != before->strikeout : style.strikeout)
    write_field(out, "strikeout", style.strikeout);
}

// A line's runs as kept, written one per change of style or width: a wide
// character's right half is not written, and the reader puts a blank back
// after every wide character but a line's last. Runs of one look around cells
// of several code points (or of none), a run each as kept, are written as one
// whose `cells` counts each cell's code points: a line of joined emoji costs
// its text and a number a cell, not an object a cell. A run writes only the
// members of its style that changed, so a line whose width changes more often
// than its colours costs little more than its text.
template <typename Out>
void write_runs(Out& out, const SnapshotLine& line) {
  thread_local std::vector<SnapshotRun> runs;
  runs.assign(line.runs().begin(), line.runs().end());
  const std::string_view text = line.text();
  out.begin_array();
  std::size_t start = 0;
  for (std::size_t first = 0; first < runs.size();) {
    const SnapshotRun& look = runs[first];
    std::size_t past = first + 1;
    bool counted = look.one_cell;
    for (; past < runs.size() && runs[past].style == look.style && runs[past].wide == look.wide; ++past) {
      counted = counted || runs[past].one_cell;
    }
    out.begin_object();
    write_field(out, "text", text.substr(start, runs[past - 1].end - start));
    write_changed_style_fields(out, look.style, first == 0 ? nullptr : &runs[first - 1].style);
    if (look.wide) write_field(out, "wide", true);
    if (counted) {
      out.key("cells");
      out.begin_array();
      for (std::size_t index = first, cell_start = start; index < past; cell_start = runs[index++].end) {
        const std::uint64_t count = code_point_count(text.substr(cell_start, runs[index].end - cell_start));
        if (runs[index].one_cell) {
          out.unsigned_integer(count);
        } else {
          for (std::uint64_t cell = 0; cell < count; ++cell) out.unsigned_integer(1);
        }
      }
      out.end_array();
    }
    out.end_object();
    start = runs[past - 1].end;
    first = past;
  }
  out.end_array();
}

template <typename Out>
void write_cells(Out& out, const SnapshotLine& line) {
  out.begin_array();
  for_each_cell(line, [&out](std::string_view text, const SnapshotStyle& style, bool wide) {
    out.begin_object();
    write_field(out, "text", text);
    write_style_fields(out, style);
    if (wide) write_field(out, "wide", true);
    out.end_object();
  });
  out.end_array();
}

// What follows a cell's text in its compact JSON up to its wide mark,
// `,"fg":...,"underlined":false`, written over `members`.
void write_compact_style_members(std::string& members, const SnapshotStyle& style) {
  members.clear();
  CompactJsonWriter out(members);
  out.begin_object();
  write_style_fields(out, style);
  out.end_object();
  members[0] = ',';
  members.pop_back();
}

// Cells are most of a reply's bytes, so the compact text writes them in large
// pieces: what follows a cell's text depends on its style alone, and a cell
// mostly has the style of the one before. The same bytes as the cells written
// member by member.
void write_cells(CompactJsonWriter& out, const SnapshotLine& line) {
  out.raw_value([&line](std::string& text) {
    text += '[';
    thread_local std::string members;
    std::optional<SnapshotStyle> styled;
    for_each_cell(line, [&](std::string_view cell_text, const SnapshotStyle& style, bool wide) {
      if (styled) text += ',';
      text.append(R"({"text":)");
      append_json_string(text, cell_text);
      if (!styled || !(*styled == style)) {
        write_compact_style_members(members, style);
        styled = style;
      }
      text += members;
      if (wide) text += R"(,"wide":true)";
      text += '}';
    });
    text += ']';
  });
}

template <typename Out>
void write_line(Out& out, const SnapshotLine& line, LineForm form) {
  out.begin_object();
  if (form == LineForm::runs) {
    out.key("runs");
    write_runs(out, line);
  } else {
    out.key("cells");
    write_cells(out, line);
  }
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
void write_snapshot(Out& out, const TerminalSnapshot& snapshot, LineForm form) {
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
  out.key("lines");
  out.begin_array();
  for (const SnapshotLine& line : snapshot.lines) write_line(out, line, form);
  out.end_array();
  write_field(out, "plain_text", plain_text_of(snapshot));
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
void write_json(JsonWriter& out, const SnapshotLine& line, LineForm form) { write_line(out, line, form); }
void write_json(CompactJsonWriter& out, const SnapshotLine& line, LineForm form) {
  write_line(out, line, form);
}
void write_json(JsonWriter& out, const SnapshotCursor& cursor) { write_value(out, cursor); }
void write_json(CompactJsonWriter& out, const SnapshotCursor& cursor) { write_value(out, cursor); }
void write_json(JsonWriter& out, const TerminalSnapshot& snapshot, LineForm form) {
  write_snapshot(out, snapshot, form);
}
void write_json(CompactJsonWriter& out, const TerminalSnapshot& snapshot, LineForm form) {
  write_snapshot(out, snapshot, form);
}
void write_json(JsonWriter& out, const WorkspaceWindow& window) { write_value(out, window); }
void write_json(CompactJsonWriter& out, const WorkspaceWindow& window) { write_value(out, window); }
void write_json(JsonWriter& out, const WorkspaceSnapshot& workspace) { write_value(out, workspace); }
void write_json(CompactJsonWriter& out, const WorkspaceSnapshot& workspace) { write_value(out, workspace); }

}  // namespace brovanthe
