#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/listen_address.h"
#include "config/origin_rule.h"
#include "config/remote_exposure.h"

namespace brovanthe {

// The `gateway` table of agent.toml, copied whole to the gateway. A
// default-constructed record holds the defaults.
struct GatewayConfig {
  ListenAddress listen{.port = 48080};  // 0.0.0.0:48080
  // When absent, the base is worked out from the local network address and the listen port.
  std::optional<std::string> public_base_url;
  bool allow_lan = true;               // copied, never tested
  bool allow_remote = true;            // remote control is offered unless `exposure` is disabled
  bool require_tls_for_remote = true;  // copied, never tested
  std::uint64_t pairing_ttl_secs = 120;
  std::uint64_t session_ttl_secs = 3600;  // read by nothing
  // A pairing request is refused while the active controllers are not below it; the gateway counts
  // none, so 0 refuses every one and any other number none.
  std::size_t max_active_controllers = 1;
  std::vector<OriginRule> cors_origins = {OriginRule::exact("http://localhost"),
                                          OriginRule::exact("capacitor://localhost")};
  RemoteExposure exposure = RemoteExposure::lan_only;

  friend bool operator==(const GatewayConfig&, const GatewayConfig&) = default;
};

}  // namespace brovanthe
