#include "app/program/desktop_address.h"

namespace brovanthe {

DesktopAddress desktop_address(const ListenAddress& listen) {
  // This process reaches a gateway listening on every interface through loopback.
  const std::string host = listen.is_unspecified() ? "127.0.0.1" : listen.url_host();
  const std::string origin = "http://" + host + ":" + std::to_string(listen.port);
  return DesktopAddress{
      .desktop_url = origin + "/desktop", .health_url = origin + "/api/health", .gateway_origin = origin};
}

}  // namespace brovanthe
