#include "remote_gateway/remote_gateway.h"

#include <utility>

#include "remote_gateway/gateway_routes.h"
#include "remote_gateway/gateway_server.h"

namespace brovanthe {

RemoteGateway::RemoteGateway(GatewayConfig config) : config_(std::move(config)) {}

Result<GatewayHandle> RemoteGateway::start() && {
  GatewayConfig config = std::move(config_);
  Router router = build_gateway_router(GatewayState{config});
  return start_gateway_server(config, std::move(router));
}

}  // namespace brovanthe
