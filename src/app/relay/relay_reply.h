#pragma once

#include <cstdint>
#include <string>

#include "protocol/ws_server_message.h"

namespace brovanthe {

// A reply to a phone on its way to the relay thread, which alone sends on the relay socket and
// writes the relay log: an input's reply is made on its session's input queue.
struct RelayReply {
  std::string to;
  WsServerMessage message;
  // The number of the request it answers (RelayPhoneRequests::Request).
  std::uint64_t request = 0;
  // The refusal of a request that could not be read, whose text may quote what the user typed: the
  // log leaves the text out.
  bool refuses_unreadable = false;
};

}  // namespace brovanthe
