#pragma once

#include "base/result.h"
#include "config/environment_settings.h"
#include "config/gateway_config.h"
#include "platform/lan_probe.h"
#include "remote_gateway/desktop_integration/desktop_integration.h"
#include "remote_gateway/gateway_handle.h"
#include "remote_gateway/gateway_listener.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe {

class PairingManager;

// The gateway before it is started: built from the `gateway` table at program start.
class RemoteGateway {
 public:
  // `lan_probe` finds the local network address for pairing links when
  // listening on every interface; `settings` are the program's environment.
  explicit RemoteGateway(GatewayConfig config, platform::LanProbe lan_probe = platform::detect_lan_ipv4,
                         EnvironmentSettings settings = {});

  // Opens the listening socket on `listen` (see GatewayListener::open): for a
  // caller that must know the port is its own before it builds what is served.
  Result<GatewayListener> listen() const;

  // Starts the server thread on `listener`; consumes the gateway. The routes
  // of a feature `desktop` leaves out answer 501. Each start makes its own random
  // instance id, carried by the handle's info and every health reply, so that
  // a client can tell this gateway from another process on the same address.
  GatewayHandle start(GatewayListener listener, SharedWorkspaceHandle workspace,
                      DesktopIntegration desktop) &&;
  // listen(), then start on it.
  Result<GatewayHandle> start(SharedWorkspaceHandle workspace, DesktopIntegration desktop) &&;

 private:
  GatewayConfig config_;
  EnvironmentSettings settings_;
  std::shared_ptr<const PairingManager> pairing_;
};

}  // namespace brovanthe
