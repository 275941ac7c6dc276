#pragma once

#include <string_view>

#include "remote_gateway/gateway_state.h"
#include "shared/protocol/ws_server_message.h"

namespace brovanthe {

// The one reply to one text message of a /ws client: the message's result, or
// an `error` carrying the reader's text or the failed operation's outermost
// message. Runs the operation on the calling thread; takes the workspace lock
// only around a single order change, never while calling the registry or the
// desktop integration.
WsServerMessage answer_client_text(GatewayState& state, std::string_view text);

// The `workspace` message: sent when a connection opens and in reply to
// workspace, create_session, focus and close_session.
WsServerMessage workspace_message(const GatewayState& state);

}  // namespace brovanthe
