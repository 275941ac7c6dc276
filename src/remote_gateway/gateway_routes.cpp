#include "remote_gateway/gateway_routes.h"

#include <utility>

namespace brovanthe {
namespace {

// TEMPORARY: stands in for every handler whose subsystem is not in the tree
// yet; each route gets its real handler as those parts land.
GatewayResponse not_implemented(const GatewayRequest&, GatewayState) {
  return GatewayResponse::plain_text(501, "not implemented");
}

Route route(const char* method, const char* pattern, RequestBody body = RequestBody::ignored,
            RouteExecution execution = RouteExecution::io_thread) {
  return {method, pattern, body, execution, not_implemented};
}

// Desktop operations may hold their thread for long (folder dialog, HTTPS calls).
Route desktop_route(const char* method, const char* pattern, RequestBody body = RequestBody::ignored) {
  return route(method, pattern, body, RouteExecution::blocking_pool);
}

}  // namespace

Router build_gateway_router(GatewayState state) {
  constexpr auto json = RequestBody::json;
  Router router(std::move(state));
  router.add(route("GET", "/"));
  router.add(route("GET", "/control"));
  router.add(route("GET", "/desktop"));
  router.add(route("GET", "/api/health"));
  router.add(desktop_route("GET", "/api/desktop/state"));
  router.add(desktop_route("POST", "/api/desktop/pick-dir", json));
  router.add(desktop_route("POST", "/api/desktop/open-history", json));
  router.add(desktop_route("POST", "/api/desktop/delete-history", json));
  router.add(desktop_route("POST", "/api/desktop/relay-login", json));
  router.add(desktop_route("POST", "/api/desktop/refresh-pairing"));
  router.add(desktop_route("POST", "/api/desktop/recharge/balance"));
  router.add(desktop_route("POST", "/api/desktop/recharge/activate", json));
  router.add(desktop_route("POST", "/api/desktop/recharge/payment", json));
  router.add(desktop_route("POST", "/api/desktop/recharge/traffic"));
  router.add(desktop_route("POST", "/api/desktop/confirm-upgrade"));
  router.add(desktop_route("POST", "/api/desktop/dismiss-upgrade"));
  router.add(route("GET", "/api/desktop/session-transcript/:session_id"));
  router.add(desktop_route("POST", "/api/velmora/:action", json));
  router.add(route("GET", "/api/sessions"));
  router.add(route("GET", "/api/workspace"));
  router.add(route("GET", "/api/terminal/:session_id"));
  router.add(route("POST", "/api/pair", json));
  router.add(route("GET", "/ws"));
  return router;
}

}  // namespace brovanthe
