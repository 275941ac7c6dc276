/*
 * Checks what a RelayHandle holds after start, how the pairing link is built from it and how
 * events change it. The fixture starts real relays on one data folder and stops each of them at
 * the end. The link test sets the handle's fields by hand, one step at a time. The event test
 * feeds events straight to apply_relay_event, and its later checks rely on what the earlier events
 * left behind.
 */
#include "app/relay/relay_link.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/relay/relay_files.h"
#include "app/relay/relay_test_support.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::TempDir;

class RelayLinkTest : public ::testing::Test {
 protected:
  ~RelayLinkTest() override {
    // Runs before the members are destroyed, so the relays stop while home_ and its files still
    // exist.
    for (auto& handle : handles_) EXPECT_TRUE(test_support::stop_relay(handle));
  }

  RelayHandle& start(RelayConfig config = {}) {
    return handles_.emplace_back(start_relay(
        config, std::make_shared<SharedWorkspace>(TerminalRegistry("/bin/sh")), data_folder(), nullptr));
  }
  std::filesystem::path data_folder() const { return home_.path() / "brovanthe"; }

  TempDir home_;
  // A deque, since start hands out references and adding at its end leaves them valid; a vector
  // could move the handles when it grows.
  std::deque<RelayHandle> handles_;
};

TEST_F(RelayLinkTest, StartLoadsTheSavedTokenAndTheDeviceIdEnabledOrNot) {
  // The blanks must come through: the token is loaded as saved.
  ASSERT_TRUE(save_relay_state(data_folder(), "  saved  "));
  RelayConfig config;
  config.enabled = false;
  config.base_url = "https://relay.example.com/";
  const RelayHandle& handle = start(config);
  EXPECT_EQ(handle.business_token, "  saved  ");
  EXPECT_EQ(handle.status, "relay disabled");
  EXPECT_FALSE(handle.enabled);
  // The configured url is kept as written, with its closing slash, and not normalized here.
  EXPECT_EQ(handle.bound_base_url, "https://relay.example.com/");
  EXPECT_EQ(handle.device_id.size(), 36u);
  // A second relay on the same data folder reads the id the first one stored. With the default
  // config the relay is enabled, so its status is "relay starting".
  EXPECT_EQ(start().device_id, handle.device_id);
  EXPECT_EQ(start().status, "relay starting");
}

TEST_F(RelayLinkTest, PairingLinkIsFormEncodedInItsFixedOrder) {
  RelayHandle& handle = start();
  // Without a bind code there is no link at all.
  EXPECT_FALSE(relay_pairing_link(handle));
  handle.bind_code = "A B";
  handle.bound_base_url = "https://relay.example.com";
  EXPECT_EQ(relay_pairing_link(handle),
            "agent-relay://bind?base_url=https%3A%2F%2Frelay.example.com&bind_code=A+B");
  // An empty base url still has its parameter, with nothing after the "=". The host id parameter
  // appears as soon as a relay token is there, even while its id is empty.
  handle.bound_base_url.clear();
  handle.relay_token = RelayToken{};
  EXPECT_EQ(relay_pairing_link(handle), "agent-relay://bind?base_url=&bind_code=A+B&host_device_id=");
  handle.relay_token->qualified_device_id = "host:q";
  EXPECT_EQ(relay_pairing_link(handle), "agent-relay://bind?base_url=&bind_code=A+B&host_device_id=host%3Aq");
  // The bound id wins over the token's "host:q". In form encoding "*", "-", "." and "_" stay as
  // they are, while "~" becomes %7E and the two UTF-8 bytes of "é" become %C3%A9.
  handle.bound_host_device_id = "h*-._~é";
  EXPECT_EQ(relay_pairing_link(handle),
            "agent-relay://bind?base_url=&bind_code=A+B&host_device_id=h*-._%7E%C3%A9");
}

TEST_F(RelayLinkTest, EventsChangeTheHandleInTheOrderSent) {
  RelayHandle& handle = start();
  std::vector<std::string> error_texts;
  // Stands in for the caller's error handling: it records each text and sets the status itself.
  const auto apply_error = [&](RelayHandle& h, const std::string& text) {
    error_texts.push_back(text);
    h.status = text;
  };
  const auto apply = [&](RelayEvent event) { apply_relay_event(handle, std::move(event), apply_error); };

  apply({RelayEvent::Captcha{{"key", "data:image/png;base64,AA"}}});
  EXPECT_EQ(handle.captcha_key, "key");
  EXPECT_EQ(handle.captcha_image, "data:image/png;base64,AA");
  // Leftovers of an earlier pairing. A login has to clear the bind code, the host id and the
  // picture, but leaves the typed captcha code alone.
  handle.captcha_code = "1234";
  handle.bind_code = "old";
  handle.bound_host_device_id = "old-host";
  apply({RelayEvent::LoginOk{{"business"}}});
  EXPECT_EQ(handle.business_token, "business");
  EXPECT_EQ(load_relay_state(data_folder()), "business");
  EXPECT_FALSE(handle.bind_code);
  EXPECT_FALSE(handle.captcha_image);
  EXPECT_EQ(handle.bound_host_device_id, "");
  EXPECT_EQ(handle.captcha_code, "1234");
  EXPECT_EQ(handle.status, "relay login ok");

  apply({RelayEvent::Ready{RelayToken{"t", "m", "d", "host", "host:q", {}, {}, "ws://x"}}});
  EXPECT_EQ(handle.bound_host_device_id, "host:q");
  RelayBindCode bind_code;
  bind_code.bind_code = "B";
  // This bind code names no host, so the id set by Ready stays.
  apply({RelayEvent::BindCode{bind_code}});
  EXPECT_EQ(handle.bind_code, "B");
  EXPECT_EQ(handle.bound_host_device_id, "host:q");
  EXPECT_EQ(handle.status, "remote pairing ready");
  apply({RelayEvent::Disconnected{"relay socket closed"}});
  EXPECT_FALSE(handle.relay_token);
  EXPECT_EQ(handle.status, "relay socket closed");
  apply({RelayEvent::Status{"relay registered"}});
  apply({RelayEvent::Error{"登录已过期"}});
  // Disconnected, Status and Error all pass through the handler. The login and bind code texts set
  // the status without it.
  EXPECT_EQ(error_texts, (std::vector<std::string>{"relay socket closed", "relay registered", "登录已过期"}));
}

}  // namespace
}  // namespace brovanthe
