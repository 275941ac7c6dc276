/*
 * Runs desktop_lan_base_url over a table of listen addresses, public URLs and probes, and compares
 * the URL it returns.
 */
#include "app/backend/desktop_lan_base_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brovanthe {
namespace {

TEST(DesktopLanBaseUrl, PublicUrlElseProbedAddressAndListenPort) {
  const platform::LanProbe probed = [] { return std::optional<std::string>("192.168.1.20"); };
  const platform::LanProbe no_route = [] { return std::optional<std::string>(); };
  struct Case {
    std::string listen;
    std::optional<std::string> public_base_url;
    const platform::LanProbe* probe;
    std::string expected;
  } cases[] = {
      {"0.0.0.0:9000", std::nullopt, &probed, "http://192.168.1.20:9000"},
      {"0.0.0.0:9000", std::nullopt, &no_route, "http://127.0.0.1:9000"},
      {"[::1]:9000", std::nullopt, &probed, "http://192.168.1.20:9000"},
      {"0.0.0.0:9000", " \t", &probed, "http://192.168.1.20:9000"},
      {"0.0.0.0:9000", " https://desk.example/ ", &probed, "https://desk.example/"},
  };
  for (const auto& c : cases) {
    GatewayConfig gateway;
    // Dereferenced unchecked, so a new row needs a listen address that parses.
    gateway.listen = *parse_listen_address(c.listen);
    gateway.public_base_url = c.public_base_url;
    EXPECT_EQ(desktop_lan_base_url(gateway, *c.probe), c.expected) << c.listen;
  }
}

}  // namespace
}  // namespace brovanthe
