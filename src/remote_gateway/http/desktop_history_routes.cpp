/*
 * Binds three POST paths to DesktopHistory operations. Each handler names its body type
 * explicitly, and desktop_answer_with_body reads that type from the request, checks the feature
 * pointer and then moves the body into the operation.
 */
#include "remote_gateway/http/desktop_history_routes.h"

#include "remote_gateway/http/desktop_route_answer.h"
#include "remote_gateway/http/route.h"

namespace brovanthe {
namespace {

GatewayResponse pick_dir_handler(const GatewayRequest& request, const GatewayState& state) {
  return desktop_answer_with_body<DesktopPickRequest>(request, state.desktop.history,
                                                      &DesktopHistory::pick_dir);
}

// The body type named here must be one that open_history accepts, since the template invokes the
// member with it; a mismatch fails to compile.
GatewayResponse open_history_handler(const GatewayRequest& request, const GatewayState& state) {
  return desktop_answer_with_body<DesktopOpenHistoryRequest>(request, state.desktop.history,
                                                             &DesktopHistory::open_history);
}

GatewayResponse delete_history_handler(const GatewayRequest& request, const GatewayState& state) {
  return desktop_answer_with_body<DesktopDeleteHistoryRequest>(request, state.desktop.history,
                                                               &DesktopHistory::delete_history);
}

}  // namespace

void add_desktop_history_routes(Router& router) {
  // All three handlers read a body, so each registration carries this mark.
  constexpr auto json = RequestBody::json;
  router.add(blocking_route("POST", "/api/desktop/pick-dir", pick_dir_handler, json));
  router.add(blocking_route("POST", "/api/desktop/open-history", open_history_handler, json));
  router.add(blocking_route("POST", "/api/desktop/delete-history", delete_history_handler, json));
}

}  // namespace brovanthe
