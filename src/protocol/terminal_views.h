#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/session_id.h"
#include "protocol/snapshot_line.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// How a session's terminal reaches the system.
enum class SessionTransport { pty, snapshot };

// One session as listed.
struct SessionInfo {
  SessionId id;
  std::string title;
  TerminalTarget target = TerminalTarget::Shell;
  std::string cwd;
  std::string command;
  SessionTransport transport = SessionTransport::pty;
  std::string output;
  bool connected = false;
  // The agent conversation the session was started to resume; empty when none. The server's
  // own: clients are not sent it.
  std::string resume_id;

  bool operator==(const SessionInfo&) const = default;
};

// The line's text as plain text: its runs' texts, a cell of no code points
// as a blank.
void append_plain_text(const SnapshotLine& line, std::string& text);

// The lines' plain texts joined by line feeds.
std::string joined_plain_text(std::span<const SnapshotLine> lines);

struct SnapshotCursor {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  bool hidden = false;

  bool operator==(const SnapshotCursor&) const = default;
};

// What the program asked of the keys and the mouse, for a page to encode what
// the user does as the program expects. Each is written only when set.
struct SnapshotInputModes {
  bool application_cursor_keys = false;
  bool application_keypad = false;
  // 1000, 1002 or 1003; 0 when the program asked for no mouse reports.
  std::uint64_t mouse_reports = 0;
  bool mouse_sgr = false;
  // The terminal's foreground is the session's own shell: the user is at its prompt, not in a
  // program it started, whatever modes the shell's line editor set.
  bool at_shell_prompt = false;

  bool operator==(const SnapshotInputModes&) const = default;
};

// A rendered window of one session's terminal.
struct TerminalSnapshot {
  SessionId id;
  std::string title;
  TerminalTarget target = TerminalTarget::Shell;
  std::string cwd;
  std::string command;
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  std::uint64_t line_offset = 0;
  std::uint64_t total_lines = 0;
  std::vector<SnapshotLine> lines;
  // Text given in place of the lines, to clients that draw no cells. Renders
  // leave it empty, so that a kept view holds its text once, in its lines:
  // plain_text_of joins them when the text is needed.
  std::string plain_text;
  SnapshotCursor cursor;
  bool connected = false;
  // A full-screen program draws on the alternate screen: the keys that page through a history are
  // its own there.
  bool alternate_screen = false;
  SnapshotInputModes input_modes;
  // Lines dropped from the top of the history when rendered, so that changes
  // since an earlier view match each line with its number then. The server's
  // own: not written.
  std::uint64_t lines_dropped = 0;

  bool operator==(const TerminalSnapshot&) const = default;
};

// The snapshot's text as written: `plain_text` when set, else its lines'
// plain texts joined by line feeds.
std::string plain_text_of(const TerminalSnapshot& snapshot);

// Every field of the snapshot but its lines, `plain_text` as it is.
TerminalSnapshot without_lines(const TerminalSnapshot& snapshot);

// Every field of the snapshot but its lines, whose text is folded into
// `plain_text`: what clients that draw no cells are sent.
TerminalSnapshot plain_text_copy(const TerminalSnapshot& snapshot);

// What a snapshot holds in memory, near enough for a bound.
std::size_t snapshot_bytes(const TerminalSnapshot& snapshot);

struct WorkspaceWindow {
  SessionId session_id;
  std::string title;
  TerminalTarget target = TerminalTarget::Shell;
  std::string cwd;
  std::string command;
  bool connected = false;
  bool focused = false;

  bool operator==(const WorkspaceWindow&) const = default;
};

// The order of the session windows with the active session.
struct WorkspaceSnapshot {
  std::optional<SessionId> active_session_id;
  std::vector<WorkspaceWindow> windows;

  bool operator==(const WorkspaceSnapshot&) const = default;
};

}  // namespace brovanthe
