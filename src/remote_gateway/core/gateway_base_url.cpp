/*
 * Picks the base that pairing links start with, probing the network only when no base is
 * configured and the listen address is unspecified.
 */
#include "remote_gateway/core/gateway_base_url.h"

#include <fmt/format.h>

#include "config/listen_address.h"

namespace brovanthe {

std::string gateway_base_url(const GatewayConfig& config, const platform::LanProbe& lan_probe) {
  if (config.public_base_url) return *config.public_base_url;
  const ListenAddress& address = config.listen;
  const std::string host = address.is_unspecified() ? lan_probe().value_or("127.0.0.1") : address.url_host();
  return fmt::format("http://{}:{}", host, address.port);
}

}  // namespace brovanthe
