#include "remote_gateway/remote_gateway.h"

#include <utility>

#include "remote_gateway/gateway_info.h"
#include "remote_gateway/gateway_routes.h"
#include "remote_gateway/gateway_server.h"
#include "remote_gateway/listen_address.h"
#include "remote_gateway/pairing_manager.h"

namespace brovanthe {

RemoteGateway::RemoteGateway(GatewayConfig config, LanProbe lan_probe)
    : config_(config),
      pairing_(std::make_shared<const PairingManager>(std::move(config), std::move(lan_probe))) {}

Result<GatewayHandle> RemoteGateway::start(TerminalRegistry registry, SharedWorkspaceHandle workspace,
                                           DesktopIntegrationHandle desktop) && {
  // Refused before anything runs: the probe of the info below included.
  if (auto address = parse_listen_address(config_.listen); !address) return std::move(address).error();
  GatewayInfo info = build_gateway_info(config_, *pairing_);
  Router router = build_gateway_router(GatewayState{config_, std::move(registry), std::move(pairing_),
                                                    std::move(workspace), std::move(desktop)});
  return start_gateway_server(config_, std::move(router), {}, std::move(info));
}

}  // namespace brovanthe
