/*
 * Binds the confirm and dismiss paths to DesktopUpgrade. Neither handler reads the request, so the
 * reply is 501 for a null feature, 200 with the operation's value, or 400 with its error message.
 */
#include "remote_gateway/http/desktop_upgrade_routes.h"

#include "remote_gateway/http/desktop_route_answer.h"
#include "remote_gateway/http/route.h"

namespace brovanthe {
namespace {

GatewayResponse confirm_upgrade_handler(const GatewayRequest&, const GatewayState& state) {
  return desktop_answer(state.desktop.upgrade, &DesktopUpgrade::confirm_upgrade);
}

GatewayResponse dismiss_upgrade_handler(const GatewayRequest&, const GatewayState& state) {
  return desktop_answer(state.desktop.upgrade, &DesktopUpgrade::dismiss_upgrade);
}

}  // namespace

void add_desktop_upgrade_routes(Router& router) {
  router.add(blocking_route("POST", "/api/desktop/confirm-upgrade", confirm_upgrade_handler));
  router.add(blocking_route("POST", "/api/desktop/dismiss-upgrade", dismiss_upgrade_handler));
}

}  // namespace brovanthe
