#pragma once

#include <string>

#include "config/gateway_config.h"
#include "protocol/pairing_replies.h"
#include "remote_gateway/core/pairing_manager.h"

namespace brovanthe {

// The gateway's info with a new pairing offer for a device named "phone":
// what GET /api/health answers and what the handle keeps from the start.
// `remote_enabled` is `allow_remote` alone; `instance_id` is the running
// gateway's own.
GatewayInfo build_gateway_info(const GatewayConfig& config, const PairingManager& pairing,
                               std::string instance_id);

}  // namespace brovanthe
