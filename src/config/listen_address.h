#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brovanthe {

// The socket address the gateway binds: an IP literal and a port, never a host name. A default
// record is 0.0.0.0:0.
struct ListenAddress {
  enum class Family { ipv4, ipv6 };

  Family family = Family::ipv4;
  // Network byte order; an IPv4 address uses the first four bytes.
  std::array<std::uint8_t, 16> address{};
  std::uint32_t scope_id = 0;  // numeric IPv6 zone, 0 when none
  std::uint16_t port = 0;

  bool is_unspecified() const;
  // 127.0.0.0/8, ::1, or an IPv4 loopback address mapped into IPv6: only this machine connects.
  bool is_loopback() const;
  // "a.b.c.d:port", or "[v6]:port" with "%zone" inside the brackets when there is one.
  std::string to_string() const;
  // The address as a URL's host: "a.b.c.d" or "[v6]", without port or zone.
  std::string url_host() const;

  friend bool operator==(const ListenAddress&, const ListenAddress&) = default;
};

// Reads "a.b.c.d:port" or "[v6]:port" / "[v6%zone]:port" with a numeric zone.
// Fails with "invalid listen address {text}", the parse failure as its cause.
Result<ListenAddress> parse_listen_address(std::string_view text);

}  // namespace brovanthe
