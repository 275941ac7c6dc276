#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brovanthe {

// Where the relay WebSocket is opened, from the relay token's `ws_url`.
struct RelaySocketAddress {
  bool secure = false;  // wss
  std::string host;     // without the brackets of an IPv6 literal
  std::uint16_t port = 0;
  std::string target;  // path and query, "/" at least
};

// Errors: "invalid relay ws url", "unsupported relay ws url scheme {}" (only ws and wss), and
// "refusing unencrypted relay ws url" for ws outside loopback. No error text holds the URL itself: it
// carries the relay's credentials.
Result<RelaySocketAddress> parse_relay_socket_url(std::string_view url);

}  // namespace brovanthe
