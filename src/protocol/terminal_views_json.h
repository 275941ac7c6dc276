#pragma once

#include <string_view>

#include "json/compact_json_writer.h"
#include "json/json_writer.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// The views' JSON writers, members in declared order (a document output sorts them itself). Each
// view has one writer; its CompactJsonWriter overload is that writer bound to the text output at
// compile time, so a large terminal view costs no virtual call per token.

// How a view's lines are written. Pushed views (`view`, `view_changes`) write
// each line as `{"runs":[…]}`, runs of cells alike in style and width with
// their texts joined, so that a line costs its text and its changes of style;
// replies (a `terminal` reply, the HTTP routes) write `{"cells":[…]}`, one
// cell per column, as older clients read them.
enum class LineForm { cells, runs };

// "pty" or "snapshot".
std::string_view session_transport_name(SessionTransport transport);

void write_json(JsonWriter& out, SessionTransport transport);
void write_json(CompactJsonWriter& out, SessionTransport transport);
void write_json(JsonWriter& out, const SessionInfo& info);
void write_json(CompactJsonWriter& out, const SessionInfo& info);
void write_json(JsonWriter& out, const SnapshotLine& line, LineForm form);
void write_json(CompactJsonWriter& out, const SnapshotLine& line, LineForm form);
void write_json(JsonWriter& out, const SnapshotCursor& cursor);
void write_json(CompactJsonWriter& out, const SnapshotCursor& cursor);
void write_json(JsonWriter& out, const TerminalSnapshot& snapshot, LineForm form = LineForm::cells);
void write_json(CompactJsonWriter& out, const TerminalSnapshot& snapshot, LineForm form = LineForm::cells);
void write_json(JsonWriter& out, const WorkspaceWindow& window);
void write_json(CompactJsonWriter& out, const WorkspaceWindow& window);
void write_json(JsonWriter& out, const WorkspaceSnapshot& workspace);
void write_json(CompactJsonWriter& out, const WorkspaceSnapshot& workspace);

}  // namespace brovanthe
