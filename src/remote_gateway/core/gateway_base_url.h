#pragma once

#include <string>

#include "config/gateway_config.h"
#include "platform/lan_probe.h"

namespace brovanthe {

// The base of pairing links: `public_base_url` exactly as configured, else
// "http://{host}:{port}" from `listen`, the host being the probed local
// network address (IPv4 loopback without one) when listening on every
// interface.
std::string gateway_base_url(const GatewayConfig& config, const platform::LanProbe& lan_probe);

}  // namespace brovanthe
