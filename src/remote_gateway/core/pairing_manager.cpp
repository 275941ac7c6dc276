/*
 * Makes device bindings, turns them into pairing links and answers pairing requests, all from a
 * configuration and a probe set at construction. The token in a link is built from the device id
 * and the current time. Requests are checked against the controller limit first, so one that fails
 * both checks is told of the limit.
 */
#include "remote_gateway/core/pairing_manager.h"

#include <fmt/format.h>

#include <utility>

#include "platform/random_id.h"
#include "protocol/session_id.h"
#include "remote_gateway/core/pairing_origin.h"

namespace brovanthe {

PairingManager::PairingManager(GatewayConfig config, platform::LanProbe lan_probe)
    : config_(std::move(config)), lan_probe_(std::move(lan_probe)) {}

DeviceBinding PairingManager::new_binding(std::string display_name) const {
  // Device ids share the form of session ids: a random version 4 UUID, lower-case and hyphenated.
  return {platform::random_id(), std::move(display_name), ClientPlatform::browser};
}

PairingInfo PairingManager::issue_pairing(std::string_view base_url, const DeviceBinding& binding) const {
  std::string token = pairing_token(binding.device_id, std::chrono::system_clock::now());
  // Device ids and tokens hold only hex digits and hyphens: nothing to escape.
  std::string url = fmt::format("{}/control?device_id={}&token={}", base_url, binding.device_id, token);
  // The token can be moved out because the URL already holds its own copy of the text.
  return {url, std::move(token), url};
}

PairingResult PairingManager::evaluate_pairing(PairingRequest request,
                                               std::uint64_t active_controllers) const {
  // With a limit of 2, a count of 1 goes on to the origin check and a count of 2 is refused.
  if (active_controllers >= config_.max_active_controllers) return {false, "", "controller limit reached"};
  auto origin = check_origin(request.controller.origin);
  if (!origin) return {false, "", origin.error().message()};
  return {true, std::move(request.controller.binding.device_id), std::nullopt};
}

Result<void> PairingManager::check_origin(std::optional<std::string_view> origin) const {
  return check_pairing_origin(config_.cors_origins, origin);
}

std::string pairing_token(std::string_view device_id, std::chrono::system_clock::time_point now) {
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // A negative count becomes 0 instead of wrapping to a huge unsigned number; 1000 nanoseconds
  // after the epoch gives the suffix "3e8".
  const auto count = nanoseconds > 0 ? static_cast<std::uint64_t>(nanoseconds) : 0;
  return fmt::format("{}-{:x}", device_id, count);
}

}  // namespace brovanthe
