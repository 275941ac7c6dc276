#pragma once

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/core/gateway_state.h"

namespace brovanthe {

// The read-only terminal routes. None needs the desktop integration.

// GET /api/workspace: the window order (pruning closed sessions from it).
GatewayResponse workspace_handler(const GatewayRequest& request, const GatewayState& state);
// GET /api/terminal/:session_id: the session's cached snapshot; renders nothing.
GatewayResponse terminal_handler(const GatewayRequest& request, const GatewayState& state);
// GET /api/desktop/session-transcript/:session_id: {"available","text"} of a
// Codex session's conversation; 404 with the same form for an unknown session.
GatewayResponse session_transcript_handler(const GatewayRequest& request, const GatewayState& state);

}  // namespace brovanthe
