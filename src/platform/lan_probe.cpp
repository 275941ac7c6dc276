#include "platform/lan_probe.h"

#include "platform/local_network_address.h"

namespace brovanthe::platform {
namespace {

// Any routable public address serves: only the route towards it is looked up.
constexpr const char* kPublicProbeAddress = "8.8.8.8";

}  // namespace

std::optional<std::string> detect_lan_ipv4() {
  auto address = local_ipv4_towards(kPublicProbeAddress);
  // A loopback address (127.0.0.0/8) reaches no other device.
  if (!address || address->starts_with("127.")) return std::nullopt;
  return address;
}

}  // namespace brovanthe::platform
