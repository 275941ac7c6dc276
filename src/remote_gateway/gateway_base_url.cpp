/*
 * Derives the gateway's base URL from its config: a configured public URL wins, otherwise the
 * listen address supplies host and port.
 */
#include "remote_gateway/gateway_base_url.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include "remote_gateway/listen_address.h"

namespace brovanthe {
namespace {

// The address alone, without the zone: an IPv6 one in brackets as URLs write it.
std::string url_host(const ListenAddress& address) {
  char text[INET6_ADDRSTRLEN];
  if (address.family == ListenAddress::Family::ipv4) {
    ::inet_ntop(AF_INET, address.address.data(), text, sizeof text);
    return text;
  }
  ::inet_ntop(AF_INET6, address.address.data(), text, sizeof text);
  return fmt::format("[{}]", text);
}

}  // namespace

std::string gateway_base_url(const GatewayConfig& config, const LanProbe& lan_probe) {
  if (config.public_base_url) return *config.public_base_url;
  const auto address = parse_listen_address(config.listen);
  // A listen text that does not parse is put into the URL as written instead of failing.
  if (!address) return fmt::format("http://{}", config.listen);
  // Clients cannot dial a wildcard address, so the probed LAN host replaces it, or loopback if the
  // probe finds none.
  const std::string host = address->is_unspecified() ? lan_probe().value_or("127.0.0.1") : url_host(*address);
  return fmt::format("http://{}:{}", host, address->port);
}

}  // namespace brovanthe
