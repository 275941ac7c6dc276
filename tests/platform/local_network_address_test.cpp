#include "platform/local_network_address.h"

#include <gtest/gtest.h>

namespace brovanthe::platform {
namespace {

// Only loopback routes: the machines that run the tests may have no other.
TEST(LocalNetworkAddressTest, AddressTowardsARemote) {
  struct Case {
    const char* remote;
    std::optional<std::string> local;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},    {"::1", std::nullopt}, {"localhost", std::nullopt},
      {"127.0.0.256", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(local_ipv4_towards(c.remote), c.local) << '"' << c.remote << '"';
}

}  // namespace
}  // namespace brovanthe::platform
