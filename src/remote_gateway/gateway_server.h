#pragma once

#include "base/result.h"
#include "config/environment_settings.h"
#include "config/gateway_config.h"
#include "protocol/pairing_replies.h"
#include "remote_gateway/core/gateway_limits.h"
#include "remote_gateway/gateway_handle.h"
#include "remote_gateway/gateway_listener.h"
#include "remote_gateway/http/router.h"

namespace brovanthe {

// Serves `router` on `listener` on the gateway's own thread, behind the CORS
// policy (built here from the configuration and VELMORA_DESKTOP_CORS_ANY in
// `settings`) and the origin guard. The handle keeps `info`.
GatewayHandle serve_gateway(GatewayListener listener, const GatewayConfig& config, Router router,
                            GatewayLimits limits = {}, GatewayInfo info = {},
                            const EnvironmentSettings& settings = {});

// Opens the listener on `listen` and serves on it; fails as GatewayListener::open does.
Result<GatewayHandle> start_gateway_server(const GatewayConfig& config, Router router,
                                           GatewayLimits limits = {}, GatewayInfo info = {},
                                           const EnvironmentSettings& settings = {});

}  // namespace brovanthe
