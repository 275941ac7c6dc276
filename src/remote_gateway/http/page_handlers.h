#pragma once

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/core/gateway_state.h"

namespace brovanthe {

// GET / and GET /control: the control page.
GatewayResponse control_page_handler(const GatewayRequest& request, const GatewayState& state);
// GET /desktop: the desktop page as a browser gets it.
GatewayResponse desktop_page_handler(const GatewayRequest& request, const GatewayState& state);

}  // namespace brovanthe
