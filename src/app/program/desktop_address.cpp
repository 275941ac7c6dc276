#include "app/program/desktop_address.h"

#include "remote_gateway/listen_address.h"

namespace brovanthe {

Result<DesktopAddress> desktop_address(std::string_view listen) {
  auto parsed = parse_listen_address(listen);
  if (!parsed) return std::move(parsed).error();
  // This process reaches a gateway listening on every interface through loopback.
  const std::string host = parsed->is_unspecified() ? "127.0.0.1" : parsed->url_host();
  const std::string origin = "http://" + host + ":" + std::to_string(parsed->port);
  return DesktopAddress{
      .desktop_url = origin + "/desktop", .health_url = origin + "/api/health", .gateway_origin = origin};
}

}  // namespace brovanthe
