#pragma once

#include "remote_gateway/core/gateway_state.h"
#include "remote_gateway/http/router.h"

namespace brovanthe {

// The gateway's route table, in its fixed order, with `state` as the handlers' state.
Router build_gateway_router(GatewayState state);

}  // namespace brovanthe
