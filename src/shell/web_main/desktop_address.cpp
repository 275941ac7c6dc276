/*
 * Derives the desktop page, health check and origin URLs from the listen address, passing on the
 * parse error when that address is malformed.
 */
#include "shell/web_main/desktop_address.h"

#include "remote_gateway/listen_address.h"

namespace brovanthe {
namespace {

// The address alone, without port or zone: "a.b.c.d" or "[v6]".
std::string host_text(const ListenAddress& address) {
  // A wildcard address can be listened on but is no destination to open, so loopback stands in.
  if (address.is_unspecified()) return "127.0.0.1";
  ListenAddress bare = address;
  bare.scope_id = 0;
  // Cutting at the last colon keeps those inside the brackets: "[::1]:8080" gives "[::1]".
  const std::string text = bare.to_string();
  return text.substr(0, text.rfind(':'));
}

}  // namespace

Result<DesktopAddress> desktop_address(std::string_view listen) {
  auto parsed = parse_listen_address(listen);
  if (!parsed) return std::move(parsed).error();
  const std::string origin = "http://" + host_text(*parsed) + ":" + std::to_string(parsed->port);
  return DesktopAddress{
      .desktop_url = origin + "/desktop", .health_url = origin + "/api/health", .gateway_origin = origin};
}

}  // namespace brovanthe
