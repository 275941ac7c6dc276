#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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
  // The number of the request it answers (RelayPhoneRequests::Request).
  std::uint64_t request = 0;
  // The refusal of a request that could not be read, whose text may quote what the user typed: the
  // log leaves the text out.
  bool refuses_unreadable = false;
};

// A session that phones watch has changed: its view is due to them. Sent by
// the session's reader thread, so that the relay thread wakes to push it;
// `unread`, shared by every phone's listener of the session, is set while one
// is on its way, so that a relay thread busy sending meanwhile finds one per
// session, not one per change or per phone.
struct RelayViewDue {
  SessionId session;
  std::shared_ptr<std::atomic<bool>> unread;
};

using RelayOutbound = std::variant<RelayReply, RelayViewDue>;
using RelayReplySender = ChannelSender<RelayOutbound>;
using RelayReplyReceiver = ChannelReceiver<RelayOutbound>;

}  // namespace brovanthe
