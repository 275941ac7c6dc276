/*
 * Checks how the fields of a relay handle become the state that the desktop page shows. Each test
 * fills a RelayHandle directly, passes it to desktop_relay_panel together with a gateway address,
 * and compares the DesktopRelayState that comes back. No worker runs and no channel is read, so
 * the outcome depends on the handle's fields and that address alone.
 */
#include "app/relay_control/desktop_relay_panel.h"

#include <gtest/gtest.h>

#include "app/relay_control/pairing_qr_code.h"

namespace brovanthe {
namespace {

// The command receiver and the event sender are destroyed on return, so the handle has nobody at
// the other end. That is enough here, as the tests set its fields by hand.
RelayHandle detached_handle() {
  auto [command_sender, command_receiver] = make_unbounded_channel<RelayCommand>();
  auto [event_sender, event_receiver] = make_unbounded_channel<RelayEvent>();
  return RelayHandle(std::move(event_receiver), std::move(command_sender));
}

TEST(DesktopRelayPanel, ShowsTheLoginCaptchaAndBindingOfTheHandle) {
  RelayHandle handle = detached_handle();
  handle.enabled = true;
  handle.status = "relay ready";
  handle.business_token = " tok ";
  handle.captcha_key = "key";
  handle.captcha_image = "data:image/png;base64,AA";
  handle.bound_base_url = "https://relay.example.com";
  handle.bound_host_device_id = "host:1";

  const DesktopRelayState panel = desktop_relay_panel(handle, "");
  EXPECT_EQ(panel, (DesktopRelayState{
                       .enabled = true,
                       .status = "relay ready",
                       .pairing_link = "",
                       .pairing_qr_svg = "",
                       .business_token_ready = true,
                       .auth_required = false,
                       .captcha_key = "key",
                       .captcha_image = "data:image/png;base64,AA",
                       .bound_base_url = "https://relay.example.com",
                       .bound_host_device_id = "host:1",
                   }));

  // A token of only a space and a tab counts as logged out, while " tok " above counted as ready.
  // A missing captcha image becomes an empty string in the panel.
  handle.business_token = " \t";
  handle.captcha_image.reset();
  const DesktopRelayState logged_out = desktop_relay_panel(handle, "");
  EXPECT_FALSE(logged_out.business_token_ready);
  EXPECT_TRUE(logged_out.auth_required);
  EXPECT_EQ(logged_out.captcha_image, "");
}

TEST(DesktopRelayPanel, ADisabledRelayShowsEnabledWhenTheGatewayHasALanAddress) {
  RelayHandle handle = detached_handle();
  handle.enabled = false;
  // The gateway address alone turns the flag on here. Two spaces count as no address, so the
  // handle's own false shows through.
  EXPECT_TRUE(desktop_relay_panel(handle, "http://192.168.1.20:48080").enabled);
  EXPECT_FALSE(desktop_relay_panel(handle, "  ").enabled);
}

TEST(DesktopRelayPanel, ABindCodeBringsThePairingLinkAndItsQrCode) {
  RelayHandle handle = detached_handle();
  handle.bound_base_url = "https://relay.example.com";
  handle.bound_host_device_id = "host:1";
  handle.bind_code = "B7";
  const DesktopRelayState panel = desktop_relay_panel(handle, "");
  // Values are percent-encoded so that their colons and slashes cannot be taken for the link's own
  // syntax: host:1 becomes host%3A1.
  EXPECT_EQ(
      panel.pairing_link,
      "agent-relay://bind?base_url=https%3A%2F%2Frelay.example.com&bind_code=B7&host_device_id=host%3A1");
  EXPECT_EQ(panel.pairing_qr_svg, pairing_qr_data_url(panel.pairing_link));
  EXPECT_TRUE(panel.pairing_qr_svg.starts_with("data:image/svg+xml;base64,"));
}

}  // namespace
}  // namespace brovanthe
