/*
 * Checks how a listen address becomes the addresses to open on this machine: each row is parsed,
 * passed to desktop_address, and the resulting origin, page URL and health URL are compared.
 */
#include "app/program/desktop_address.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(DesktopAddress, ReachesTheGatewayFromThisMachine) {
  struct Case {
    const char* listen;
    const char* origin;
  };
  const Case cases[] = {
      {"0.0.0.0:48080", "http://127.0.0.1:48080"},
      {"127.0.0.1:8787", "http://127.0.0.1:8787"},
      {"192.168.1.20:9000", "http://192.168.1.20:9000"},
      {"[::]:48080", "http://127.0.0.1:48080"},
      {"[::1]:48080", "http://[::1]:48080"},
      {"[fe80::1%3]:48080", "http://[fe80::1]:48080"},
  };
  for (const Case& c : cases) {
    const DesktopAddress address = desktop_address(*parse_listen_address(c.listen));
    EXPECT_EQ(address.gateway_origin, c.origin) << c.listen;
    EXPECT_EQ(address.desktop_url, std::string(c.origin) + "/desktop") << c.listen;
    EXPECT_EQ(address.health_url, std::string(c.origin) + "/api/health") << c.listen;
  }
}

}  // namespace
}  // namespace brovanthe
