/*
 * Binds two POST paths to the relay feature, one with a typed JSON body and one without. Both
 * handlers use state.desktop.relay, and a null pointer there gives 501.
 */
#include "remote_gateway/http/desktop_relay_routes.h"

#include "remote_gateway/http/desktop_route_answer.h"
#include "remote_gateway/http/route.h"

namespace brovanthe {
namespace {

GatewayResponse relay_login_handler(const GatewayRequest& request, const GatewayState& state) {
  return desktop_answer_with_body<DesktopRelayLoginRequest>(request, state.desktop.relay,
                                                            &DesktopRelayControl::relay_login);
}

// The request is left unnamed because its body is never read; whatever a client sends is ignored.
GatewayResponse refresh_pairing_handler(const GatewayRequest&, const GatewayState& state) {
  return desktop_answer(state.desktop.relay, &DesktopRelayControl::refresh_pairing);
}

}  // namespace

void add_desktop_relay_routes(Router& router) {
  router.add(blocking_route("POST", "/api/desktop/relay-login", relay_login_handler, RequestBody::json));
  router.add(blocking_route("POST", "/api/desktop/refresh-pairing", refresh_pairing_handler));
}

}  // namespace brovanthe
