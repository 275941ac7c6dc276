/*
 * Answers the recharge routes by binding each path to one DesktopAccount operation. The handlers
 * pass the feature pointer and a member pointer to the shared answer templates, which give 501
 * when the feature is null and otherwise turn the operation's outcome into 200 or 400.
 */
#include "remote_gateway/http/desktop_account_routes.h"

#include "remote_gateway/http/desktop_route_answer.h"
#include "remote_gateway/http/route.h"

namespace brovanthe {
namespace {

GatewayResponse recharge_balance_handler(const GatewayRequest&, const GatewayState& state) {
  return desktop_answer(state.desktop.account, &DesktopAccount::recharge_balance);
}

// A body that cannot be read is refused before the account pointer is tested, so a bad request
// gets its refusal even where the feature is absent.
GatewayResponse recharge_activate_handler(const GatewayRequest& request, const GatewayState& state) {
  return desktop_answer_with_body<DesktopRechargeRequest>(request, state.desktop.account,
                                                          &DesktopAccount::recharge_activate);
}

GatewayResponse recharge_payment_handler(const GatewayRequest& request, const GatewayState& state) {
  return desktop_answer_with_body<DesktopRechargePaymentRequest>(request, state.desktop.account,
                                                                 &DesktopAccount::recharge_payment);
}

GatewayResponse recharge_traffic_handler(const GatewayRequest&, const GatewayState& state) {
  return desktop_answer(state.desktop.account, &DesktopAccount::recharge_traffic);
}

}  // namespace

void add_desktop_account_routes(Router& router) {
  constexpr auto json = RequestBody::json;
  router.add(blocking_route("POST", "/api/desktop/recharge/balance", recharge_balance_handler));
  router.add(blocking_route("POST", "/api/desktop/recharge/activate", recharge_activate_handler, json));
  router.add(blocking_route("POST", "/api/desktop/recharge/payment", recharge_payment_handler, json));
  // Takes no json mark, as its handler ignores the request.
  router.add(blocking_route("POST", "/api/desktop/recharge/traffic", recharge_traffic_handler));
}

}  // namespace brovanthe
