/*
 * Relay login and pairing refresh change the same relay state that the poll paces, so both hold
 * state_mutex_ for the whole call.
 */
#include <mutex>

#include "app/backend/desktop_backend.h"
#include "app/relay_control/relay_pacing.h"

namespace brovanthe {

Result<DesktopActionResult> DesktopBackend::relay_login(DesktopRelayLoginRequest request) {
  std::lock_guard lock(state_mutex_);
  return submit_relay_login(state_.relay, request);
}

Result<DesktopActionResult> DesktopBackend::refresh_pairing() {
  std::lock_guard lock(state_mutex_);
  return refresh_relay_pairing(state_.relay);
}

}  // namespace brovanthe
