#pragma once

#include "base/result.h"
#include "remote_gateway/gateway_handle.h"
#include "remote_gateway/gateway_limits.h"
#include "remote_gateway/router.h"
#include "shared/config/gateway_config.h"
#include "shared/protocol/pairing_replies.h"

namespace brovanthe {

// Serves `router` on the gateway's own thread, behind the CORS policy (built
// here, reading VELMORA_DESKTOP_CORS_ANY once) and the origin guard. Fails
// only when `listen` is not a socket address; a failed bind is logged on the
// gateway thread and leaves a handle whose release returns at once. The
// handle keeps `info`.
Result<GatewayHandle> start_gateway_server(const GatewayConfig& config, Router router,
                                           GatewayLimits limits = {}, GatewayInfo info = {});

}  // namespace brovanthe
