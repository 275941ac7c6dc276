/*
 * Answers the desktop state request and gathers the other desktop features' routes into one
 * router. The state handler joins a workspace snapshot with the status feature's own state, while
 * each add function called at the end registers one feature's paths.
 */
#include "remote_gateway/http/desktop_routes.h"

#include <utility>

#include "protocol/desktop_state_response.h"
#include "remote_gateway/http/api_replies.h"
#include "remote_gateway/http/desktop_account_routes.h"
#include "remote_gateway/http/desktop_games_routes.h"
#include "remote_gateway/http/desktop_history_routes.h"
#include "remote_gateway/http/desktop_relay_routes.h"
#include "remote_gateway/http/desktop_upgrade_routes.h"
#include "remote_gateway/http/route.h"

namespace brovanthe {
namespace {

// GET /api/desktop/state: the window order, then the backend's state.
GatewayResponse desktop_state_handler(const GatewayRequest&, const GatewayState& state) {
  // Tested first, so that without the status feature no snapshot is taken and the null pointer is
  // not dereferenced.
  if (!state.desktop.status) return desktop_unavailable_response();
  // The workspace lock is released before the backend is called.
  WorkspaceSnapshot workspace = state.workspace->view();
  // Braces evaluate left to right: the snapshot is moved in before desktop_state runs.
  return json_response(200,
                       DesktopStateResponse{std::move(workspace), state.desktop.status->desktop_state()});
}

}  // namespace

void add_desktop_routes(Router& router) {
  router.add(blocking_route("GET", "/api/desktop/state", desktop_state_handler));
  add_desktop_history_routes(router);
  add_desktop_relay_routes(router);
  add_desktop_account_routes(router);
  add_desktop_upgrade_routes(router);
  add_desktop_games_routes(router);
}

}  // namespace brovanthe
