#pragma once

#include "remote_gateway/gateway_request.h"
#include "remote_gateway/gateway_response.h"
#include "remote_gateway/gateway_state.h"

namespace brovanthe {

// The desktop routes: each reads its body (refusing a bad one first), answers
// 501 without a desktop integration, else calls one DesktopIntegration
// operation and answers 200 with its value or 400 with its error's outermost
// message. Some operations block for long (folder dialog, HTTPS calls), so
// these run on the gateway's blocking pool.

// GET /api/desktop/state: the window order, then the backend's state.
GatewayResponse desktop_state_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse pick_dir_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse open_history_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse delete_history_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse relay_login_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse refresh_pairing_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse recharge_balance_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse recharge_activate_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse recharge_payment_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse recharge_traffic_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse confirm_upgrade_handler(const GatewayRequest& request, const GatewayState& state);
GatewayResponse dismiss_upgrade_handler(const GatewayRequest& request, const GatewayState& state);
// POST /api/velmora/:action: any JSON body; the percent-decoded action and the
// value reach the operation unchanged.
GatewayResponse velmora_action_handler(const GatewayRequest& request, const GatewayState& state);

}  // namespace brovanthe
