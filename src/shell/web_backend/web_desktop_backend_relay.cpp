/*
 * Runs the backend's two relay operations on the shared relay state, holding the state mutex until
 * the result is built, so they never overlap each other.
 */
#include <mutex>

#include "shell/web_backend/desktop_relay_control.h"
#include "shell/web_backend/web_desktop_backend.h"

namespace brovanthe {

Result<DesktopActionResult> WebDesktopBackend::relay_login(DesktopRelayLoginRequest request) {
  std::lock_guard lock(state_mutex_);
  return submit_relay_login(state_.relay, request);
}

Result<DesktopActionResult> WebDesktopBackend::refresh_pairing() {
  std::lock_guard lock(state_mutex_);
  return refresh_relay_pairing(state_.relay);
}

}  // namespace brovanthe
