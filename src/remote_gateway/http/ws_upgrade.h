#pragma once

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/core/gateway_state.h"

namespace brovanthe {

// GET /ws. Refuses a request that is no valid WebSocket upgrade with a
// plain-text reason; a valid one is answered 101, which tells the HTTP layer
// to upgrade the connection and run the WebSocket session on it.
GatewayResponse ws_handler(const GatewayRequest& request, const GatewayState& state);

// 426: a valid upgrade request on a connection that cannot switch protocols
// (HTTP/1.0).
GatewayResponse ws_not_upgradable();

}  // namespace brovanthe
