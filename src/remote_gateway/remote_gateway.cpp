/*
 * Turns a configuration into a running gateway: opens the listening socket, gathers the info and
 * routes, and hands them all to serve_gateway. The shorter start opens its own listener and then
 * goes through the longer one. Starting moves members out of the gateway, hence the rvalue
 * qualifier.
 */
#include "remote_gateway/remote_gateway.h"

#include <string>
#include <utility>

#include "config/listen_address.h"
#include "platform/random_id.h"
#include "protocol/session_id.h"
#include "remote_gateway/core/gateway_info.h"
#include "remote_gateway/core/pairing_manager.h"
#include "remote_gateway/gateway_server.h"
#include "remote_gateway/http/gateway_routes.h"

namespace brovanthe {

// Members initialize in declaration order, so config_ is copied before pairing_ moves from the
// same parameter.
RemoteGateway::RemoteGateway(GatewayConfig config, platform::LanProbe lan_probe, EnvironmentSettings settings)
    : config_(config),
      settings_(std::move(settings)),
      pairing_(std::make_shared<const PairingManager>(std::move(config), std::move(lan_probe))) {}

Result<GatewayListener> RemoteGateway::listen() const { return GatewayListener::open(config_.listen); }

GatewayHandle RemoteGateway::start(GatewayListener listener, SharedWorkspaceHandle workspace,
                                   DesktopIntegration desktop) && {
  std::string instance_id = platform::random_id();
  // Must come before the router is built, which moves away both pairing_ and instance_id.
  GatewayInfo info = build_gateway_info(config_, *pairing_, instance_id);
  Router router = build_gateway_router(
      GatewayState{config_, std::move(pairing_), std::move(workspace), std::move(desktop),
                   std::move(instance_id), settings_.ui_locale, settings_.data_folder, settings_.home});
  return serve_gateway(std::move(listener), config_, std::move(router), {}, std::move(info), settings_);
}

Result<GatewayHandle> RemoteGateway::start(SharedWorkspaceHandle workspace, DesktopIntegration desktop) && {
  auto listener = listen();
  // A failed listen returns here with the gateway's members still intact.
  if (!listener) return std::move(listener).error();
  return std::move(*this).start(std::move(*listener), std::move(workspace), std::move(desktop));
}

}  // namespace brovanthe
