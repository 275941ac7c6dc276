#pragma once

#include "remote_gateway/gateway_state.h"
#include "shared/protocol/terminal_views.h"

namespace brovanthe {

// The window order as clients see it. Drops, for good, the ids of sessions
// that left the registry. Lists the sessions before taking the workspace lock
// and never holds the two together; callers must not hold the workspace lock.
WorkspaceSnapshot workspace_snapshot(const GatewayState& state);

}  // namespace brovanthe
