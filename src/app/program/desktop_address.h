#pragma once

#include <string>

#include "config/listen_address.h"

namespace brovanthe {

// Where this process reaches its own gateway: 127.0.0.1 when it listens on
// every interface, an IPv6 host in brackets.
struct DesktopAddress {
  std::string desktop_url;     // "http://{host}:{port}/desktop"
  std::string health_url;      // "http://{host}:{port}/api/health"
  std::string gateway_origin;  // "http://{host}:{port}"
};

// From the gateway's `listen` address.
DesktopAddress desktop_address(const ListenAddress& listen);

}  // namespace brovanthe
