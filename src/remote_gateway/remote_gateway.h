#pragma once

#include "base/result.h"
#include "remote_gateway/desktop_integration.h"
#include "remote_gateway/gateway_handle.h"
#include "remote_gateway/lan_probe.h"
#include "shared/config/gateway_config.h"
#include "terminal_core/shared_workspace.h"
#include "terminal_core/terminal_registry.h"

namespace brovanthe {

class PairingManager;

// The gateway before it is started: built from the `gateway` table at program start.
class RemoteGateway {
 public:
  // `lan_probe` finds the local network address for pairing links when
  // listening on every interface.
  explicit RemoteGateway(GatewayConfig config, LanProbe lan_probe = detect_lan_ipv4);

  // Starts the server thread; consumes the gateway. Without `desktop` the
  // desktop routes answer 501. Fails only with "invalid listen address {}";
  // a failed bind is logged on the server thread.
  Result<GatewayHandle> start(TerminalRegistry registry, SharedWorkspaceHandle workspace,
                              DesktopIntegrationHandle desktop) &&;

 private:
  GatewayConfig config_;
  std::shared_ptr<const PairingManager> pairing_;
};

}  // namespace brovanthe
