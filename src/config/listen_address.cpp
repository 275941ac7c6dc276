/*
 * Parses "address:port" text into a ListenAddress and formats it back. The first character decides
 * between the IPv6 and IPv4 parsers, inet_pton fills the address bytes, and each parser returns a
 * short reason on failure, which parse_listen_address wraps with the whole input. IPv4 uses only
 * the first four bytes of the shared array.
 */
#include "config/listen_address.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace brovanthe {
namespace {

// Decimal digits only (no sign, no blanks), within the range of T.
template <typename T>
bool parse_decimal(std::string_view text, T& out) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

Result<ListenAddress> parse_ipv6(std::string_view text) {
  // text is "[addr]:port" or "[addr%zone]:port".
  const auto close = text.find(']');
  if (close == std::string_view::npos) return Error("missing ']' after the IPv6 address");
  // The length is tested before the index, so "[::1]" is reported as lacking a port and nothing
  // past the end is read.
  if (close + 1 >= text.size() || text[close + 1] != ':') return Error("missing port");
  // For "[fe80::1%3]:8080" close is 10, which makes host "fe80::1%3"; the zone split below leaves
  // scope_id 3 and "fe80::1", and the port starts at close + 2.
  std::string_view host = text.substr(1, close - 1);
  ListenAddress address;
  address.family = ListenAddress::Family::ipv6;
  if (const auto percent = host.find('%'); percent != std::string_view::npos) {
    // Only a numeric zone passes; an interface name such as "%eth0" is refused.
    if (!parse_decimal(host.substr(percent + 1), address.scope_id)) return Error("invalid IPv6 zone index");
    host = host.substr(0, percent);
  }
  // inet_pton needs a terminated string, which a view does not promise, hence the copy.
  if (::inet_pton(AF_INET6, std::string(host).c_str(), address.address.data()) != 1) {
    return Error("invalid IPv6 address");
  }
  if (!parse_decimal(text.substr(close + 2), address.port)) return Error("invalid port");
  return address;
}

Result<ListenAddress> parse_ipv4(std::string_view text) {
  // An IPv6 address without brackets also ends up here: "::1:80" splits into "::1" and "80", and
  // inet_pton then refuses "::1" as IPv4.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return Error("missing port");
  ListenAddress address;
  // inet_pton accepts exactly four dotted decimal parts, so host names fail here.
  if (::inet_pton(AF_INET, std::string(text.substr(0, colon)).c_str(), address.address.data()) != 1) {
    return Error("invalid IPv4 address");
  }
  if (!parse_decimal(text.substr(colon + 1), address.port)) return Error("invalid port");
  return address;
}

}  // namespace

bool ListenAddress::is_unspecified() const {
  const std::size_t length = family == Family::ipv4 ? 4 : 16;
  return std::all_of(address.begin(), address.begin() + length, [](std::uint8_t b) { return b == 0; });
}

bool ListenAddress::is_loopback() const {
  if (family == Family::ipv4) return address[0] == 127;
  constexpr std::array<std::uint8_t, 16> kIpv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  constexpr std::array<std::uint8_t, 12> kMappedIpv4{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  // An IPv4 address can arrive in IPv6 form, as ::ffff:127.0.0.1. When the twelve-byte prefix
  // matches, byte 12 is the first IPv4 part, and 127 there means loopback just as above.
  const bool mapped = std::equal(kMappedIpv4.begin(), kMappedIpv4.end(), address.begin());
  return address == kIpv6Loopback || (mapped && address[12] == 127);
}

std::string ListenAddress::to_string() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (family == Family::ipv4) {
    ::inet_ntop(AF_INET, address.data(), text, sizeof text);
    return fmt::format("{}:{}", text, port);
  }
  ::inet_ntop(AF_INET6, address.data(), text, sizeof text);
  // A scope_id of 0 stands for no zone and is left out; otherwise the number is written in the
  // form that parse_ipv6 reads.
  if (scope_id != 0) return fmt::format("[{}%{}]:{}", text, scope_id, port);
  return fmt::format("[{}]:{}", text, port);
}

// The host part alone, without port or zone; IPv6 gets brackets so that its colons cannot be taken
// for the port separator in a URL.
std::string ListenAddress::url_host() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (family == Family::ipv4) {
    ::inet_ntop(AF_INET, address.data(), text, sizeof text);
    return text;
  }
  ::inet_ntop(AF_INET6, address.data(), text, sizeof text);
  return fmt::format("[{}]", text);
}

Result<ListenAddress> parse_listen_address(std::string_view text) {
  auto parsed = !text.empty() && text.front() == '[' ? parse_ipv6(text) : parse_ipv4(text);
  // The reason becomes the cause, so chain() for "localhost" reads "invalid listen address
  // localhost: missing port".
  if (!parsed) return std::move(parsed).error().context(fmt::format("invalid listen address {}", text));
  return parsed;
}

}  // namespace brovanthe
