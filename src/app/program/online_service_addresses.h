#pragma once

#include "base/result.h"
#include "config/environment_settings.h"
#include "config/relay_config.h"

namespace brovanthe {

// The online services' base addresses as their clients will use them, checked once at start with
// check_service_address: VELMORA_API_BASE, PALLASTRO_API_BASE (each or its built-in default) and,
// when the relay is enabled, the relay table's base_url. Passwords and tokens would go where these
// say, so a refused one stops the start. The error names each refused one by its setting, without
// its value: "refusing VELMORA_API_BASE: not an absolute URL; refusing relay.base_url in
// agent.toml: no host".
Result<void> check_online_service_addresses(const EnvironmentSettings& settings, const RelayConfig& relay);

}  // namespace brovanthe
