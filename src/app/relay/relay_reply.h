#pragma once

#include <string>
#include <variant>

#include "base/channel.h"
#include "protocol/session_id.h"
#include "protocol/ws_server_message.h"

namespace brovanthe {

// A reply to a phone on its way to the relay thread, which alone sends on the relay socket and
// writes the relay log: an input's reply is made on its session's input queue.
struct RelayReply {
  std::string to;
  WsServerMessage message;
};

// A session that phones watch has changed: its view is due to them. Sent by
// the session's reader thread, so that the relay thread wakes to push it.
struct RelayViewDue {
  SessionId session;
};

using RelayOutbound = std::variant<RelayReply, RelayViewDue>;
using RelayReplySender = ChannelSender<RelayOutbound>;
using RelayReplyReceiver = ChannelReceiver<RelayOutbound>;

}  // namespace brovanthe
