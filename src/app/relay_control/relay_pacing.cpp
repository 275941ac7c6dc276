/*
 * Turns the state of the relay handle into commands for the relay worker, and the worker's events
 * back into state. The handle's optional fields and time stamps steer it: an absent stamp makes a
 * request due, while a held captcha image, bind code or relay token holds its request back. Pacing
 * happens only when pace_relay is called, so clearing a field elsewhere takes effect at the next
 * call.
 */
#include "app/relay_control/relay_pacing.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "base/ascii_text.h"
#include "base/utf8_text.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// Spaces captcha requests as well as connects, since both use last_connect_at as their stamp.
constexpr auto kConnectEvery = 3s;
constexpr auto kBindCodeEvery = 8s;
constexpr auto kBindCodeLifetime = 240s;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return text.find(part) != std::string_view::npos; });
}

// Needs the captcha word and a failure word together: "Captcha expired" matches, "captcha
// required" does not. `lower` serves the English words, `text` the Chinese ones.
bool is_captcha_failure(std::string_view text, std::string_view lower) {
  return (lower.find("captcha") != std::string_view::npos &&
          contains_any(lower, {"invalid", "wrong", "incorrect", "expired", "not_found", "not found"})) ||
         (text.find("验证码") != std::string_view::npos && contains_any(text, {"错误", "过期", "不正确"}));
}

// Resetting the stamp along with the image lets the next pace_relay of a logged-out handle ask for
// a new captcha at once instead of waiting out the 3 s.
void drop_captcha(RelayHandle& handle) {
  handle.captcha_key.clear();
  handle.captcha_code.clear();
  handle.captcha_image.reset();
  handle.last_connect_at.reset();
}

// `since` lies not after `now`, at least `every` whole seconds before it.
bool elapsed(const std::optional<TimePoint>& since, TimePoint now, std::chrono::seconds every) {
  // The cast drops fractions: 2.9 s counts as 2 and does not yet satisfy a 3 s interval.
  return since && *since <= now && std::chrono::duration_cast<std::chrono::seconds>(now - *since) >= every;
}

// Never sent, sent long enough ago, or stamped in the future by a clock since set back.
bool due(const std::optional<TimePoint>& since, TimePoint now, std::chrono::seconds every) {
  // Without the future case, a clock set back by an hour would hold requests up for that hour.
  return !since || *since > now || elapsed(since, now, every);
}

bool logged_in(const RelayHandle& handle) { return !trim_white_space(handle.business_token).empty(); }

DesktopActionResult done(std::string message) {
  return {true, std::move(message), std::nullopt, std::nullopt};
}

// The account's name and password go to the relay only while the configuration enables it.
Error relay_disabled() { return Error("relay is disabled"); }

}  // namespace

void apply_relay_error(RelayHandle& handle, const std::string& text) {
  if (is_captcha_failure(text, ascii_lowercase(text))) drop_captcha(handle);
  handle.status = text;
}

void apply_waiting_relay_events(RelayHandle& handle) {
  std::vector<RelayEvent> events;
  while (auto event = handle.events.try_receive()) events.push_back(std::move(*event));
  // The queue was emptied first, so an event arriving while these are applied waits for the next
  // call.
  for (auto& event : events) apply_relay_event(handle, std::move(event), apply_relay_error);
}

void pace_relay(RelayHandle& handle, TimePoint now) {
  if (!handle.enabled) return;
  // All three are worked out before any stamp changes. A code 240 s old is also past the 8 s
  // interval, so it is dropped and its replacement requested in the same call.
  const bool connect_due = due(handle.last_connect_at, now, kConnectEvery);
  const bool bind_due = due(handle.last_bind_code_at, now, kBindCodeEvery);
  const bool bind_stale = elapsed(handle.last_bind_code_at, now, kBindCodeLifetime);

  if (!logged_in(handle)) {
    if (connect_due && !handle.captcha_image) {
      // Stamped when asked, not when answered, so a request that brings no image is repeated after
      // 3 s.
      handle.last_connect_at = now;
      handle.commands.send({RelayCommand::RequestCaptcha{}});
    }
    return;
  }
  if (bind_stale && handle.bind_code) {
    handle.bind_code.reset();
    handle.last_bind_code_at.reset();
    handle.status = "refreshing pairing qr";
  }
  if (bind_due && !handle.bind_code) {
    handle.last_bind_code_at = now;
    handle.commands.send({RelayCommand::RequestBindCode{handle.business_token, handle.device_id,
                                                        std::string(kRelayDeviceType)}});
  }
  if (connect_due && !handle.relay_token) {
    handle.last_connect_at = now;
    handle.commands.send(
        {RelayCommand::Connect{handle.business_token, handle.device_id, std::string(kRelayDeviceType)}});
  }
}

Result<DesktopActionResult> submit_relay_login(RelayHandle& handle, const DesktopRelayLoginRequest& request) {
  if (!handle.enabled) return relay_disabled();
  const std::string_view code = trim_white_space(request.captcha_code);
  if (code.empty()) return Error("请输入验证码");
  // The key the captcha came with, not the one the page sends back.
  const std::string_view key = trim_white_space(handle.captcha_key);
  if (key.empty()) {
    handle.captcha_image.reset();
    handle.last_connect_at.reset();
    handle.commands.send({RelayCommand::RequestCaptcha{}});
    return Error("验证码已刷新，请重新输入");
  }
  handle.captcha_code = code;
  // `key` and `code` are views into the handle and the request, so the command is given strings of
  // its own.
  handle.commands.send(
      {RelayCommand::Login{handle.username, handle.password, std::string(key), std::string(code)}});
  handle.status = "relay login submitted";
  return done("login submitted");
}

// Sends nothing itself: with code and stamp both gone, pace_relay finds the request due. The login
// and the relay token stay as they are.
Result<DesktopActionResult> refresh_relay_pairing(RelayHandle& handle) {
  if (!handle.enabled) return relay_disabled();
  handle.bind_code.reset();
  handle.last_bind_code_at.reset();
  handle.status = "refreshing pairing qr";
  return done("pairing refreshed");
}

}  // namespace brovanthe
