#pragma once

#include "remote_gateway/gateway_handle.h"
#include "shared/base/result.h"
#include "shared/config/gateway_config.h"

namespace brovanthe {

// The gateway before it is started: built from the `gateway` table at program start.
class RemoteGateway {
 public:
  explicit RemoteGateway(GatewayConfig config);

  // Starts the server thread; consumes the gateway. Fails only with
  // "invalid listen address {}"; a failed bind is logged on the server thread.
  // TEMPORARY: the registry, workspace order and desktop integration become
  // arguments once those parts are in the tree.
  Result<GatewayHandle> start() &&;

 private:
  GatewayConfig config_;
};

}  // namespace brovanthe
