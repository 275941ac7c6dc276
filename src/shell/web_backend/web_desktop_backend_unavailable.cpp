// The operations whose parts are not in this backend yet: the relay link
// (the desktop state's relay panel, its login and pairing). They answer as
// the gateway does without a backend.
#include "shell/web_backend/web_desktop_backend.h"

namespace brovanthe {
namespace {

constexpr std::string_view kUnavailable = "desktop integration unavailable";

Error unavailable() { return Error(std::string(kUnavailable)); }

}  // namespace

// The state as the backend holds it, without the periodic work of the relay panel.
DesktopState WebDesktopBackend::desktop_state() {
  std::lock_guard lock(state_mutex_);
  return {state_.status, {}, state_.history, {}, state_.upgrade};
}

Result<DesktopActionResult> WebDesktopBackend::relay_login(DesktopRelayLoginRequest) { return unavailable(); }

DesktopActionResult WebDesktopBackend::refresh_pairing() {
  return {false, std::string(kUnavailable), std::nullopt, std::nullopt};
}

}  // namespace brovanthe
