/*
 * Covers how a pairing link is made: the token from device id and time, the link from base URL, id
 * and token, the choice of base URL from the configuration, and the gateway info that reports the
 * result. A scripted LAN probe takes the place of a real one, so the expected addresses don't
 * depend on the machine's network.
 */
#include "remote_gateway/core/pairing_manager.h"

#include <gtest/gtest.h>

#include "remote_gateway/core/gateway_base_url.h"
#include "remote_gateway/core/gateway_info.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// The lambda holds its own copy of the address, so the probe stays valid after this call returns.
platform::LanProbe probe_giving(std::optional<std::string> address) {
  return [address] { return address; };
}

// The digits are lower case without padding, and a time before the epoch gives 0 instead of a
// negative or wrapped number. Building a time_point from nanoseconds compiles only where
// system_clock ticks at least that finely, as in libstdc++.
TEST(PairingManagerTest, TokenIsTheDeviceIdAndTheNanosecondsInHex) {
  EXPECT_EQ(pairing_token("dev", Clock::time_point(0x1a2b3c4d5e6fns)), "dev-1a2b3c4d5e6f");
  EXPECT_EQ(pairing_token("dev", Clock::time_point(1ns)), "dev-1");
  EXPECT_EQ(pairing_token("dev", Clock::time_point(0ns)), "dev-0");
  EXPECT_EQ(pairing_token("dev", Clock::time_point(-5s)), "dev-0");
}

TEST(PairingManagerTest, IssuedLinkCarriesTheDeviceIdAndAFreshToken) {
  const PairingManager pairing(GatewayConfig{}, probe_giving(std::nullopt));
  const DeviceBinding binding = pairing.new_binding("phone");
  EXPECT_EQ(binding.display_name, "phone");
  EXPECT_EQ(binding.platform, ClientPlatform::browser);
  // An assertion that ends the test, since the next line indexes into the id. In the 8-4-4-4-12
  // layout, index 14 is the first digit of the third group (8 + 1 + 4 + 1).
  ASSERT_EQ(binding.device_id.size(), 36u);
  EXPECT_EQ(binding.device_id[14], '4');  // version 4
  EXPECT_NE(pairing.new_binding("phone").device_id, binding.device_id);

  const PairingInfo info = pairing.issue_pairing("http://10.0.0.5:48080/", binding);
  // Only the prefix can be checked, because the rest of the token comes from the current time.
  EXPECT_TRUE(info.token.starts_with(binding.device_id + "-")) << info.token;
  // The base is used as given: its trailing slash stays and "/control" follows it, hence the
  // double slash.
  EXPECT_EQ(info.pairing_url,
            "http://10.0.0.5:48080//control?device_id=" + binding.device_id + "&token=" + info.token);
  EXPECT_EQ(info.qr_payload, info.pairing_url);
}

TEST(PairingManagerTest, BaseUrlTable) {
  struct Case {
    const char* name;
    std::optional<std::string> public_base_url;
    std::string listen;
    std::optional<std::string> probed;
    std::string base;
  };
  const Case cases[] = {
      {"public url as written", "https://gw.example/", "0.0.0.0:1", "10.0.0.5", "https://gw.example/"},
      {"empty public url", "", "0.0.0.0:1", "10.0.0.5", ""},
      {"unspecified v4 probed", std::nullopt, "0.0.0.0:48080", "10.0.0.5", "http://10.0.0.5:48080"},
      {"unspecified v4 no route", std::nullopt, "0.0.0.0:48080", std::nullopt, "http://127.0.0.1:48080"},
      {"unspecified v6 probed", std::nullopt, "[::]:9000", "192.168.1.7", "http://192.168.1.7:9000"},
      {"specific v4 not probed", std::nullopt, "192.168.3.4:80", "10.0.0.5", "http://192.168.3.4:80"},
      {"specific v6 bracketed", std::nullopt, "[fe80::1%2]:81", "10.0.0.5", "http://[fe80::1]:81"},
      {"port zero stays", std::nullopt, "127.0.0.1:0", "10.0.0.5", "http://127.0.0.1:0"},
  };
  for (const auto& c : cases) {
    GatewayConfig config;
    config.public_base_url = c.public_base_url;
    // Dereferenced unchecked, so each listen text in the table must parse.
    config.listen = *parse_listen_address(c.listen);
    EXPECT_EQ(gateway_base_url(config, probe_giving(c.probed)), c.base) << c.name;
  }
}

TEST(PairingManagerTest, InfoReportsAllowRemoteAlone) {
  struct Case {
    bool allow_remote;
    RemoteExposure exposure;
  };
  // Each flag is paired with the exposure that suggests the opposite, so a result derived from
  // exposure would fail both cases.
  for (const Case c : {Case{false, RemoteExposure::public_gateway}, Case{true, RemoteExposure::disabled}}) {
    GatewayConfig config;
    config.allow_remote = c.allow_remote;
    config.exposure = c.exposure;
    const GatewayInfo info =
        build_gateway_info(config, PairingManager(config, probe_giving("10.1.2.3")), "i-1");
    EXPECT_EQ(info.remote_enabled, c.allow_remote);
    EXPECT_EQ(info.listen, "0.0.0.0:48080");
    EXPECT_EQ(info.public_url, std::nullopt);
    EXPECT_EQ(info.active_controllers, 0u);
    EXPECT_EQ(info.instance_id, "i-1");
    // With no public URL configured, the host comes from the probe and the port from the default
    // listen address.
    EXPECT_TRUE(info.pairing.pairing_url.starts_with("http://10.1.2.3:48080/control?device_id="));
  }
}

}  // namespace
}  // namespace brovanthe
