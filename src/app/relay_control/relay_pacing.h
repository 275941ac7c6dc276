#pragma once

#include <chrono>
#include <string>

#include "app/relay/relay_link.h"
#include "base/result.h"
#include "protocol/desktop_action_result.h"
#include "protocol/desktop_requests.h"

namespace brovanthe {

// How the desktop backend drives the relay link: it holds the handle under its own mutex, reads the
// worker's events at each desktop-state request and paces the worker's commands from there, since
// the link has no timer of its own.

// A relay failure or status text: a text about a bad or expired captcha drops the captcha. The text,
// as received, becomes the status either way. No text ends the login: only RelayEvent::LoginLost.
void apply_relay_error(RelayHandle& handle, const std::string& text);

// Takes every event waiting from the worker and applies them in the order they came.
void apply_waiting_relay_events(RelayHandle& handle);

// When enabled: logged in, asks for a bind code (at most every 8 s, and anew once one is 240 s old)
// and opens the relay session (at most every 3 s) until one is open; logged out, asks for a
// captcha at most every 3 s while none is held. A clock set back makes every request due.
void pace_relay(RelayHandle& handle, std::chrono::system_clock::time_point now);

// Sends the login with the captcha held and the code given. Errors: "relay is disabled" while the
// configuration disables the relay (nothing is sent); "请输入验证码" for a blank code;
// "验证码已刷新，请重新输入" when no captcha is held, after asking for one.
Result<DesktopActionResult> submit_relay_login(RelayHandle& handle, const DesktopRelayLoginRequest& request);

// Drops the bind code so that the next pacing asks for a new one at once. Error: "relay is disabled"
// while the configuration disables the relay.
Result<DesktopActionResult> refresh_relay_pairing(RelayHandle& handle);

}  // namespace brovanthe
