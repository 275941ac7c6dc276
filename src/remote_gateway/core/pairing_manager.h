#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/gateway_config.h"
#include "platform/lan_probe.h"
#include "protocol/pairing_replies.h"
#include "protocol/pairing_request.h"

namespace brovanthe {

// Hands out pairing links and answers pairing requests. Pairing is advisory:
// nothing issued is remembered or verified later. Immutable after creation,
// so one instance is shared by every request without locks.
class PairingManager {
 public:
  explicit PairingManager(GatewayConfig config, platform::LanProbe lan_probe = platform::detect_lan_ipv4);

  const GatewayConfig& config() const { return config_; }
  // Consulted when the gateway listens on every interface.
  const platform::LanProbe& lan_probe() const { return lan_probe_; }

  // A fresh random device id, the given name, the browser platform.
  DeviceBinding new_binding(std::string display_name) const;
  // A link to the control page carrying the binding's device id and a new token.
  PairingInfo issue_pairing(std::string_view base_url, const DeviceBinding& binding) const;
  // Admits the request's controller unless the limit is reached or its
  // declared origin fails check_origin; the same request always gets the same answer.
  PairingResult evaluate_pairing(PairingRequest request, std::uint64_t active_controllers) const;
  // Fails with "missing origin" or "origin not allowed" against `cors_origins`.
  Result<void> check_origin(std::optional<std::string_view> origin) const;

 private:
  GatewayConfig config_;
  platform::LanProbe lan_probe_;
};

// "{device_id}-{nanoseconds since the epoch in lower-case hex}"; "0" for a clock before the epoch.
std::string pairing_token(std::string_view device_id, std::chrono::system_clock::time_point now);

}  // namespace brovanthe
