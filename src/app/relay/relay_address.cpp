/*
 * Splits the relay's WebSocket URL into what a connection needs, accepting wss for any host and ws
 * for loopback only.
 */
#include "app/relay/relay_address.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "app/online/exchange/service_address.h"

namespace brovanthe {

Result<RelaySocketAddress> parse_relay_socket_url(std::string_view text) {
  const auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) {
    return Error("invalid relay ws url");
  }
  const boost::urls::url_view& url = *parsed;
  RelaySocketAddress address;
  const std::string scheme(url.scheme());
  if (scheme == "wss") {
    address.secure = true;
  } else if (scheme != "ws") {
    return Error("unsupported relay ws url scheme " + scheme);
  } else if (!is_loopback_url_host(text)) {
    return Error("refusing unencrypted relay ws url");
  }
  // For IPv6, host() would keep the brackets: "[::1]" has to become "::1" here.
  address.host = url.host_type() == boost::urls::host_type::ipv6 ? url.host_address() : url.host();
  address.port = url.has_port() ? url.port_number() : (address.secure ? 443 : 80);
  // port_number() also gives 0 for a number that does not fit 16 bits, so ":70000" is refused just
  // like ":0".
  if (url.has_port() && address.port == 0) return Error("invalid relay ws url");
  address.target = url.encoded_path().empty() ? "/" : std::string(url.encoded_path());
  // Path and query both stay percent-encoded, ready for the request line.
  if (url.has_query()) address.target += "?" + std::string(url.encoded_query());
  return address;
}

}  // namespace brovanthe
