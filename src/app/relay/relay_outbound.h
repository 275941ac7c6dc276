#pragma once

#include <variant>

#include "app/relay/relay_reply.h"
#include "app/relay/relay_view_due.h"
#include "base/channel.h"

namespace brovanthe {

// What wakes the relay thread besides its socket and its commands: a reply to send, or a view due
// to phones. One channel for both, so that the thread waits on one.
using RelayOutbound = std::variant<RelayReply, RelayViewDue>;
using RelayOutboundSender = ChannelSender<RelayOutbound>;
using RelayOutboundReceiver = ChannelReceiver<RelayOutbound>;

}  // namespace brovanthe
