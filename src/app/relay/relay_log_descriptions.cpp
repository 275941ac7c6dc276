/*
 * Turns a client or server message into one short line for the log by visiting its variant with a
 * functor that has one overload per message kind. Names, paths and other free text pass through
 * truncate_for_log, which limits and escapes them, while bulk content such as typed input, images
 * and terminal text is reduced to a size. Nothing is kept between calls.
 */
#include "app/relay/relay_log_descriptions.h"

#include <fmt/format.h>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;
using Server = WsServerMessage;

// Absent and empty text look the same in the log: a session created without a folder reads `cwd=`
// followed directly by the next key.
std::string truncated(const std::optional<std::string>& text, std::size_t limit) {
  return text ? truncate_for_log(*text, limit) : std::string();
}

// There is no catch-all overload, so a new kind of client message does not compile until it is
// described here. That forces a decision on what of it may be logged.
struct ClientDescription {
  std::string operator()(const Client::ListSessions&) const { return "list_sessions"; }
  std::string operator()(const Client::Workspace&) const { return "workspace"; }
  std::string operator()(const Client::CreateSession& m) const {
    return fmt::format("create_session target={} cwd={} title={}", target_value_name(m.target),
                       truncated(m.cwd, 48), truncated(m.title, 32));
  }
  std::string operator()(const Client::Focus& m) const {
    return fmt::format("focus session={}", m.session_id.to_string());
  }
  std::string operator()(const Client::CloseSession& m) const {
    return fmt::format("close session={}", m.session_id.to_string());
  }
  std::string operator()(const Client::Rename& m) const {
    return fmt::format("rename session={} title={}", m.session_id.to_string(), truncate_for_log(m.title, 48));
  }
  std::string operator()(const Client::Resize& m) const {
    return fmt::format("resize session={} cols={} rows={}", m.session_id.to_string(), m.columns, m.rows);
  }
  std::string operator()(const Client::Input& m) const {
    return fmt::format("input session={} bytes={}", m.session_id.to_string(), m.data.size());
  }
  std::string operator()(const Client::UploadImage& m) const {
    // The size is that of the Base64 text, a third more than the picture itself: a 300-byte JPEG
    // is logged as bytes=400.
    return fmt::format("upload_image session={} file={} bytes={}", m.session_id.to_string(),
                       truncate_for_log(m.file_name, 32), m.jpg_base64.size());
  }
  std::string operator()(const Client::Snapshot& m) const {
    return fmt::format("snapshot session={}", m.session_id.to_string());
  }
  std::string operator()(const Client::Ping&) const { return "ping"; }
  std::string operator()(const Client::Watch& m) const {
    return fmt::format("watch session={}", m.session_id.to_string());
  }
  std::string operator()(const Client::Unwatch& m) const {
    return fmt::format("unwatch session={}", m.session_id.to_string());
  }
};

// Like its client counterpart it has no catch-all, so a new kind of reply must be given its line
// here.
struct ServerDescription {
  std::string operator()(const Server::Sessions& m) const {
    return fmt::format("sessions count={}", m.sessions.size());
  }
  std::string operator()(const Server::Session& m) const {
    return fmt::format("session {}", m.session.id.to_string());
  }
  std::string operator()(const Server::Terminal& m) const {
    return fmt::format("terminal {} chars={} lines={}", m.terminal.id.to_string(),
                       plain_text_of(m.terminal).size(), m.terminal.lines.size());
  }
  std::string operator()(const Server::ImageStored& m) const {
    return fmt::format("image_stored session={} path={}", m.session_id.to_string(),
                       truncate_for_log(m.path, 64));
  }
  std::string operator()(const Server::Workspace& m) const {
    return fmt::format("workspace windows={}", m.workspace.windows.size());
  }
  std::string operator()(const Server::Ack& m) const { return "ack " + truncate_for_log(m.message, 64); }
  std::string operator()(const Server::Error& m) const { return "error " + truncate_for_log(m.message, 64); }
};

}  // namespace

// Walks the text one code point at a time, so a cut never falls inside a UTF-8 sequence. For
// example "ab", a line feed and "cd" with a limit of 3 give `ab\n...`, where the line feed is
// written as a backslash and an n.
std::string truncate_for_log(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t position = 0;
  // The limit counts characters of the input, not of the output. An escape counts as one although
  // it is written as four or six, so 48 escape characters (0x1b) become 192 characters of log.
  for (std::size_t characters = 0; characters < limit && position < text.size(); ++characters) {
    const std::size_t start = position;
    const char32_t code_point = next_code_point(text, position);
    if (code_point == '\n') {
      out += "\\n";
    } else if (code_point == '\r') {
      out += "\\r";
    } else if (code_point < 0x20 || (code_point >= 0x7f && code_point < 0xa0)) {
      // Covers the C0 controls, DEL and the C1 range, which terminals may act on: 0x1b is written
      // as `\x1b` and U+0085, a line break to some readers, as `\x85`.
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(code_point));
    } else if (code_point == 0x2028 || code_point == 0x2029) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(code_point));
    } else {
      // Copies the original bytes from `start` up to where decoding stopped, so nothing is encoded
      // anew.
      out.append(text.substr(start, position - start));
    }
  }
  // Text of exactly `limit` characters ends with `position` at its end and gets no dots.
  if (position < text.size()) out += "...";
  return out;
}

std::string describe_client_message(const WsClientMessage& message) {
  return std::visit(ClientDescription{}, message.value);
}

std::string describe_server_message(const WsServerMessage& message) {
  return std::visit(ServerDescription{}, message.value);
}

}  // namespace brovanthe
