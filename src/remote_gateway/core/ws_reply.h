#pragma once

#include <memory>
#include <string>

#include "protocol/ws_server_message.h"

namespace brovanthe {

// A reply's text: compact JSON, `type` first.
using WsReplyText = std::shared_ptr<const std::string>;
WsReplyText reply_text(const WsServerMessage& message);

// Whether a /ws peer agreed on permessage-deflate.
enum class WsPeerCompression { none, deflate };

// A reply as sent: its text, or for a peer that agreed on compression that
// text as a compressed message (deflate_message). Snapshots share theirs with
// every client that asks for the same window in the same form before the
// session changes.
struct WsReply {
  WsReplyText bytes;
  bool deflated = false;
};

// A reply in the form its peer takes: compressed when the peer agreed and the
// text is large enough to gain from it.
WsReply reply_for(WsPeerCompression peer, WsReplyText text);

}  // namespace brovanthe
