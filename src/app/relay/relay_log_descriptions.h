#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/ws_client_message.h"
#include "protocol/ws_server_message.h"

namespace brovanthe {

// The text cut to `limit` characters (Unicode scalar values) with "..." after a cut, on one line:
// line breaks become "\n" and "\r", other control characters "\x{2 hex digits}" and the Unicode line
// and paragraph separators "\u2028" and "\u2029", so that a peer's text cannot start a log line.
std::string truncate_for_log(std::string_view text, std::size_t limit);

// One line for the relay log about a phone's request. What a phone types is never written: `input`
// is described by its length in bytes.
std::string describe_client_message(const WsClientMessage& message);

// One line for the relay log about a reply.
std::string describe_server_message(const WsServerMessage& message);

}  // namespace brovanthe
