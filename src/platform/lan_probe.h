#pragma once

#include <functional>
#include <optional>
#include <string>

namespace brovanthe::platform {

// Finds the machine's local network IPv4 address (dotted text), or none.
using LanProbe = std::function<std::optional<std::string>()>;

// Asks the routing table which local address reaches the internet by
// connecting a UDP socket, which sends nothing. None when there is no route
// or only a loopback address.
std::optional<std::string> detect_lan_ipv4();

}  // namespace brovanthe::platform
