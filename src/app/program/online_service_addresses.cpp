#include "app/program/online_service_addresses.h"

#include <string>
#include <string_view>

#include "app/online/exchange/service_address.h"
#include "app/online/games/velmora_platform.h"
#include "app/relay/relay_api_client.h"
#include "config/pallastro_api_base.h"

namespace brovanthe {
namespace {

const char* text_of(const std::optional<std::string>& setting) {
  return setting ? setting->c_str() : nullptr;
}

void note_refusal(std::string& refusals, std::string_view setting, const Error& fault) {
  if (!refusals.empty()) refusals += "; ";
  refusals += "refusing " + std::string(setting) + ": " + fault.message();
}

void check(std::string& refusals, std::string_view setting, const Result<std::string>& address) {
  if (!address) return note_refusal(refusals, setting, address.error());
  if (auto checked = check_service_address(*address); !checked)
    note_refusal(refusals, setting, checked.error());
}

}  // namespace

Result<void> check_online_service_addresses(const EnvironmentSettings& settings, const RelayConfig& relay) {
  std::string refusals;
  check(refusals, "VELMORA_API_BASE", velmora_api_base_from(text_of(settings.velmora_api_base)));
  check(refusals, "PALLASTRO_API_BASE", pallastro_api_base_from(text_of(settings.pallastro_api_base)));
  // A disabled relay sends nothing, so its address may be left empty or unfinished (and the relay
  // worker refuses one that this check would refuse all the same).
  if (relay.enabled)
    check(refusals, "relay.base_url in agent.toml", normalize_relay_base_url(relay.base_url));
  if (!refusals.empty()) return Error(std::move(refusals));
  return Ok{};
}

}  // namespace brovanthe
