#pragma once

#include "base/result.h"
#include "json/json_error.h"
#include "protocol/ws_client_message.h"
#include "protocol/ws_server_message.h"
#include "remote_gateway/core/gateway_state.h"

namespace brovanthe {

// Where a message's work runs. Cheap ones stay on the I/O thread; those that
// may wait on a program, a disk or the desktop backend go to the blocking
// pool; input goes to the session's own input queue, so a program that reads
// nothing holds no thread of the gateway.
enum class WsWorkPlace { io_thread, blocking_pool, input_queue };
WsWorkPlace work_place_of(const WsClientMessage& message);

// The reply to a text that is no valid client message.
WsServerMessage unreadable_message_reply(const JsonError& error);

// The `workspace` message: sent when a connection opens and in reply to
// workspace, create_session, focus and close_session.
WsServerMessage workspace_message(const GatewayState& state);

}  // namespace brovanthe
