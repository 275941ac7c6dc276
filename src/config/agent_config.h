#pragma once

#include "config/desktop_config.h"
#include "config/gateway_config.h"
#include "config/mobile_config.h"
#include "config/relay_config.h"

namespace brovanthe {

// The whole configuration, filled once at start from agent.toml and never
// changed afterwards; the start hands out copies of its parts. A
// default-constructed record is the complete default configuration.
struct AgentConfig {
  DesktopConfig desktop;
  GatewayConfig gateway;
  MobileConfig mobile;
  RelayConfig relay;

  friend bool operator==(const AgentConfig&, const AgentConfig&) = default;
};

}  // namespace brovanthe
