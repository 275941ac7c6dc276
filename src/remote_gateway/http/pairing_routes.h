#pragma once

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/core/gateway_state.h"

namespace brovanthe {

// GET /api/health: the gateway's info with a new pairing offer on every call.
GatewayResponse health_handler(const GatewayRequest& request, const GatewayState& state);
// POST /api/pair: the pairing decision for a PairingRequest body, accepted or not.
// The origin is the one the body declares; the Origin header plays no part.
GatewayResponse pair_handler(const GatewayRequest& request, const GatewayState& state);

}  // namespace brovanthe
