/*
 * Stands in for the relay feature by sending both operations through the shared script, which
 * records them and picks failure or reply.
 */
#pragma once

#include "remote_gateway/desktop_integration/desktop_relay_control.h"
#include "remote_gateway/fake_desktop_script.h"

namespace brovanthe::test_support {

// Records the relay operations and answers the scripted action result.
class FakeDesktopRelayControl final : public DesktopRelayControl {
 public:
  explicit FakeDesktopRelayControl(FakeDesktopScript& script) : script_(script) {}

  Result<DesktopActionResult> relay_login(DesktopRelayLoginRequest request) override {
    // The key and code are recorded with a space between them, so "k" and "42" become "k 42". A
    // state set for after "relay_login" takes effect only if no failure is scripted.
    return script_.outcome("relay_login", request.captcha_key + " " + request.captcha_code, action);
  }
  Result<DesktopActionResult> refresh_pairing() override {
    return script_.outcome("refresh_pairing", "", action);
  }

 private:
  static DesktopActionResult action(const FakeDesktopScript::Replies& replies) { return replies.action; }

  FakeDesktopScript& script_;
};

}  // namespace brovanthe::test_support
