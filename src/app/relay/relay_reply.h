#pragma once

#include <string>

#include "protocol/ws_server_message.h"

namespace brovanthe {

// A reply to a phone on its way to the relay thread, which alone sends on the relay socket and
// writes the relay log: an input's reply is made on its session's input queue.
struct RelayReply {
  std::string to;
  WsServerMessage message;
};

}  // namespace brovanthe
