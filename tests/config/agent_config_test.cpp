/*
 * Pins the default of each configuration field to a literal, so that a changed default shows up
 * here, and checks that two default records do not share storage.
 */
#include "config/agent_config.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(AgentConfigDefaults, EveryFieldHasItsDefault) {
  const AgentConfig config;

  EXPECT_EQ(config.desktop.app_name, "Norvik");
  EXPECT_EQ(config.desktop.default_shell, "bash");
  EXPECT_TRUE(config.desktop.restore_last_layout);

  EXPECT_EQ(config.gateway.listen.to_string(), "0.0.0.0:48080");
  EXPECT_FALSE(config.gateway.public_base_url.has_value());
  EXPECT_TRUE(config.gateway.allow_lan);
  EXPECT_TRUE(config.gateway.allow_remote);
  EXPECT_TRUE(config.gateway.require_tls_for_remote);
  EXPECT_EQ(config.gateway.pairing_ttl_secs, 120u);
  EXPECT_EQ(config.gateway.session_ttl_secs, 3600u);
  EXPECT_EQ(config.gateway.max_active_controllers, 1u);
  // Asserted, since the two lines below index the list; the order of the origins is pinned too.
  ASSERT_EQ(config.gateway.cors_origins.size(), 2u);
  EXPECT_EQ(config.gateway.cors_origins[0], OriginRule::exact("http://localhost"));
  EXPECT_EQ(config.gateway.cors_origins[1], OriginRule::exact("capacitor://localhost"));
  // The default exposure is lan_only although allow_remote is true; the two settings are
  // independent fields and are pinned separately.
  EXPECT_EQ(config.gateway.exposure, RemoteExposure::lan_only);

  EXPECT_EQ(config.mobile.ios_bundle_id, "com.example.agent");
  EXPECT_EQ(config.mobile.android_application_id, "com.example.agent");
  EXPECT_TRUE(config.mobile.require_device_binding);

  EXPECT_TRUE(config.relay.enabled);
  EXPECT_EQ(config.relay.base_url, "https://x.invalid");
  EXPECT_EQ(config.relay.base_url.size(), 17u);
  EXPECT_EQ(config.relay.username, "brovanthe");
  EXPECT_EQ(config.relay.password, "brovanthe-2026");
  EXPECT_EQ(config.relay.password.size(), 14u);
  EXPECT_EQ(config.relay.email, "relay@brovanthe.test");
  EXPECT_EQ(config.relay.email.size(), 20u);
}

TEST(AgentConfigDefaults, TwoDefaultRecordsAreEqualAndShareNothing) {
  AgentConfig first;
  const AgentConfig second;
  ASSERT_EQ(first, second);
  // Equal contents must lie in different buffers; two views of one literal would give the same
  // pointer.
  EXPECT_NE(first.gateway.cors_origins.data(), second.gateway.cors_origins.data());
  EXPECT_NE(first.relay.base_url.data(), second.relay.base_url.data());

  // The edits cover a string inside a list element, the list's length and a plain string field.
  // The second record is compared with a fresh default because the first no longer holds the
  // defaults.
  first.gateway.cors_origins[0].origin += "x";
  first.gateway.cors_origins.pop_back();
  first.relay.password.clear();
  EXPECT_EQ(second, AgentConfig{});
}

}  // namespace
}  // namespace brovanthe
