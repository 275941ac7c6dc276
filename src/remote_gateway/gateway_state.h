#pragma once

#include "shared/config/gateway_config.h"

namespace brovanthe {

// What every route handler receives: one copy per request, cheap to make.
// TEMPORARY: the registry, workspace order, pairing manager and desktop
// integration join here once those parts are in the tree.
struct GatewayState {
  GatewayConfig config;
};

}  // namespace brovanthe
