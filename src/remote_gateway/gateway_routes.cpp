/*
 * Builds the table that ties a method and path to a handler, to the thread it runs on and to
 * whether it takes a JSON body. Small factories fill in the Route fields: one for handlers quick
 * enough for an I/O thread, one for those that may block, and one for the session list, which
 * brings its own readiness check. The finished Router owns the GatewayState that the handlers
 * receive by const reference.
 */
#include "remote_gateway/gateway_routes.h"

#include <utility>

#include "remote_gateway/desktop_routes.h"
#include "remote_gateway/page_handlers.h"
#include "remote_gateway/pairing_routes.h"
#include "remote_gateway/session_list_reply.h"
#include "remote_gateway/terminal_routes.h"
#include "remote_gateway/ws_upgrade.h"

namespace brovanthe {
namespace {

Route route(const char* method, const char* pattern, RouteHandler handler,
            RequestBody body = RequestBody::ignored) {
  // These handlers share their thread with connection traffic, so one that blocks would stall
  // other clients. The trailing null means the route has no readiness check.
  return {method, pattern, body, RouteExecution::io_thread, std::move(handler), nullptr};
}

// Desktop operations may hold their thread for long (folder dialog, HTTPS
// calls, a transcript searched for on disk); a busy session's whole snapshot
// takes milliseconds to draw and write.
Route blocking_route(const char* method, const char* pattern, RouteHandler handler,
                     RequestBody body = RequestBody::ignored) {
  return {method, pattern, body, RouteExecution::blocking_pool, std::move(handler), nullptr};
}

Route session_list_route() {
  const SessionListReply list;
  // The reply object is copied into both the handler and the check, so neither depends on this
  // function's local.
  return {"GET", "/api/sessions", RequestBody::ignored, RouteExecution::io_thread_when_ready, list,
          [list](const GatewayState& state) { return list.ready(state); }};
}

}  // namespace

Router build_gateway_router(GatewayState state) {
  constexpr auto json = RequestBody::json;
  Router router(std::move(state));
  router.add(route("GET", "/", control_page_handler));
  router.add(route("GET", "/control", control_page_handler));
  router.add(route("GET", "/desktop", desktop_page_handler));
  router.add(route("GET", "/api/health", health_handler));
  router.add(blocking_route("GET", "/api/desktop/state", desktop_state_handler));
  // The json argument goes with handlers that parse a body, as pick_dir_handler does;
  // refresh_pairing_handler reads none and keeps the default.
  router.add(blocking_route("POST", "/api/desktop/pick-dir", pick_dir_handler, json));
  router.add(blocking_route("POST", "/api/desktop/open-history", open_history_handler, json));
  router.add(blocking_route("POST", "/api/desktop/delete-history", delete_history_handler, json));
  router.add(blocking_route("POST", "/api/desktop/relay-login", relay_login_handler, json));
  router.add(blocking_route("POST", "/api/desktop/refresh-pairing", refresh_pairing_handler));
  router.add(blocking_route("POST", "/api/desktop/recharge/balance", recharge_balance_handler));
  router.add(blocking_route("POST", "/api/desktop/recharge/activate", recharge_activate_handler, json));
  router.add(blocking_route("POST", "/api/desktop/recharge/payment", recharge_payment_handler, json));
  router.add(blocking_route("POST", "/api/desktop/recharge/traffic", recharge_traffic_handler));
  router.add(blocking_route("POST", "/api/desktop/confirm-upgrade", confirm_upgrade_handler));
  router.add(blocking_route("POST", "/api/desktop/dismiss-upgrade", dismiss_upgrade_handler));
  router.add(
      blocking_route("GET", "/api/desktop/session-transcript/:session_id", session_transcript_handler));
  // The name after the colon is the key the handler passes to path_param. A POST to
  // /api/velmora/start yields "start" for "action"; renaming the segment only here would give the
  // handler an empty string.
  router.add(blocking_route("POST", "/api/velmora/:action", velmora_action_handler, json));
  router.add(session_list_route());
  router.add(route("GET", "/api/workspace", workspace_handler));
  router.add(blocking_route("GET", "/api/terminal/:session_id", terminal_handler));
  router.add(route("POST", "/api/pair", pair_handler, json));
  // A WebSocket handshake begins as an ordinary GET, so it is routed like the other requests.
  router.add(route("GET", "/ws", ws_handler));
  return router;
}

}  // namespace brovanthe
