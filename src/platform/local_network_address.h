#pragma once

#include <optional>
#include <string>

namespace brovanthe::platform {

// The local IPv4 address (dotted text) that the routing table picks for
// traffic to `remote_ipv4` (dotted text), learnt by connecting a UDP socket,
// which sends nothing. None when `remote_ipv4` is no IPv4 address or no route
// leads there.
std::optional<std::string> local_ipv4_towards(const std::string& remote_ipv4);

}  // namespace brovanthe::platform
