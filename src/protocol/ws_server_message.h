#pragma once

#include <string>
#include <variant>
#include <vector>

#include "json/compact_json_writer.h"
#include "json/json_writer.h"
#include "protocol/session_id.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// What the system says to a remote-control client: one object whose `type` member names the
// variant. The gateway writes it as text, the relay link builds it as a document (sorted keys).
struct WsServerMessage {
  struct Sessions {
    std::vector<SessionInfo> sessions;
    bool operator==(const Sessions&) const = default;
  };
  struct Session {
    SessionInfo session;
    bool operator==(const Session&) const = default;
  };
  struct Terminal {
    TerminalSnapshot terminal;
    bool operator==(const Terminal&) const = default;
  };
  struct ImageStored {
    SessionId session_id;
    std::string path;
    bool operator==(const ImageStored&) const = default;
  };
  struct Workspace {
    WorkspaceSnapshot workspace;
    bool operator==(const Workspace&) const = default;
  };
  struct Ack {
    std::string message;
    bool operator==(const Ack&) const = default;
  };
  struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
  };

  std::variant<Sessions, Session, Terminal, ImageStored, Workspace, Ack, Error> value;

  bool operator==(const WsServerMessage&) const = default;
};

// The tag of the message's `type` member: "sessions" ... "error".
std::string_view server_message_tag(const WsServerMessage& message);

// `type` first, then the variant's members; the views by their own writers.
void write_json(JsonWriter& out, const WsServerMessage& message);
void write_json(CompactJsonWriter& out, const WsServerMessage& message);

}  // namespace brovanthe
