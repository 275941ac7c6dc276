/*
 * Assembles the gateway's whole route table. The state moves into the router first, then the page,
 * desktop, session, workspace, terminal, pairing and WebSocket routes are added, and the filled
 * router is returned by value.
 */
#include "remote_gateway/http/gateway_routes.h"

#include <utility>

#include "remote_gateway/http/desktop_routes.h"
#include "remote_gateway/http/page_handlers.h"
#include "remote_gateway/http/pairing_routes.h"
#include "remote_gateway/http/session_list_reply.h"
#include "remote_gateway/http/terminal_routes.h"
#include "remote_gateway/http/ws_upgrade.h"

namespace brovanthe {
namespace {

// Written out field by field because it sets a ready test, which depends on the gateway state and
// not on the request.
Route session_list_route() {
  // Copied into both the handler and the lambda, so neither refers to this local after the return.
  const SessionListReply list;
  return {.method = "GET",
          .pattern = "/api/sessions",
          .execution = RouteExecution::io_thread_when_ready,
          .handler = list,
          .ready = [list](const GatewayState& state) { return list.ready(state); }};
}

}  // namespace

Router build_gateway_router(GatewayState state) {
  constexpr auto json = RequestBody::json;
  // The parameter is moved from here, so later lines must not read it.
  Router router(std::move(state));
  router.add(route("GET", "/", control_page_handler));
  router.add(route("GET", "/control", control_page_handler));
  router.add(route("GET", "/desktop", desktop_page_handler));
  router.add(route("GET", "/api/health", health_handler));
  add_desktop_routes(router);
  router.add(
      blocking_route("GET", "/api/desktop/session-transcript/:session_id", session_transcript_handler));
  router.add(session_list_route());
  router.add(route("GET", "/api/workspace", workspace_handler));
  router.add(blocking_route("GET", "/api/terminal/:session_id", terminal_handler));
  router.add(route("POST", "/api/pair", pair_handler, json));
  router.add(route("GET", "/ws", ws_handler));
  return router;
}

}  // namespace brovanthe
