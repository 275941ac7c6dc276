#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/json_error.h"
#include "protocol/session_id.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// A request of a remote-control client, from a /ws text frame or a relay payload. On the wire an
// object whose `type` member holds the tag, or an array of the tag and the fields in order.
struct WsClientMessage {
  struct ListSessions {
    bool operator==(const ListSessions&) const = default;
  };
  struct Workspace {
    bool operator==(const Workspace&) const = default;
  };
  struct CreateSession {
    TerminalTarget target = TerminalTarget::Shell;
    std::optional<std::string> cwd;
    std::optional<std::string> title;
    bool operator==(const CreateSession&) const = default;
  };
  struct Focus {
    SessionId session_id;
    bool operator==(const Focus&) const = default;
  };
  struct CloseSession {
    SessionId session_id;
    bool operator==(const CloseSession&) const = default;
  };
  struct Rename {
    SessionId session_id;
    std::string title;
    bool operator==(const Rename&) const = default;
  };
  struct Resize {
    SessionId session_id;
    std::uint64_t columns = 0;
    std::uint64_t rows = 0;
    bool operator==(const Resize&) const = default;
  };
  struct Input {
    SessionId session_id;
    std::string data;
    // Pasted rather than typed: the program may ask to get a paste marked (bracketed paste).
    // Absent from older clients' messages.
    bool paste = false;
    bool operator==(const Input&) const = default;
  };
  struct UploadImage {
    SessionId session_id;
    std::string file_name;
    std::string jpg_base64;
    bool operator==(const UploadImage&) const = default;
  };
  struct Snapshot {
    SessionId session_id;
    std::optional<std::uint64_t> start_line;
    std::optional<std::uint64_t> line_count;
    bool operator==(const Snapshot&) const = default;
  };
  struct Ping {
    bool operator==(const Ping&) const = default;
  };
  // Asks for the session's view, lines as `snapshot` picks them, pushed again
  // whenever it changes until `unwatch` (or another `watch` of the session).
  struct Watch {
    SessionId session_id;
    std::optional<std::uint64_t> start_line;
    std::optional<std::uint64_t> line_count;
    bool operator==(const Watch&) const = default;
  };
  struct Unwatch {
    SessionId session_id;
    bool operator==(const Unwatch&) const = default;
  };

  // In declared order: the index is the tag's position in the "unknown variant" listing.
  std::variant<ListSessions, Workspace, CreateSession, Focus, CloseSession, Rename, Resize, Input,
               UploadImage, Snapshot, Ping, Watch, Unwatch>
      value;

  bool operator==(const WsClientMessage&) const = default;

  // The gateway's reader: one frame's text, nothing but whitespace after the message. Errors about
  // the message as a whole and its tag carry the position suffix, errors about its fields do not.
  static JsonResult<WsClientMessage> deserialize(std::string_view text);
  // The relay link's reader: a payload already parsed into a generic value. No position suffix.
  static JsonResult<WsClientMessage> deserialize_value(const nlohmann::json& payload);
};

}  // namespace brovanthe
