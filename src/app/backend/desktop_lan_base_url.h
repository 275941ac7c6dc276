#pragma once

#include <string>

#include "config/gateway_config.h"
#include "platform/lan_probe.h"

namespace brovanthe {

// The address a phone on the local network would use: the trimmed
// `public_base_url` when it is not blank, else "http://{address}:{port}" with
// the probed local address (127.0.0.1 without one) and the port of `listen`.
std::string desktop_lan_base_url(const GatewayConfig& gateway, const platform::LanProbe& lan_probe);

}  // namespace brovanthe
