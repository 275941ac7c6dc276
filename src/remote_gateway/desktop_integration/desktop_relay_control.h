#pragma once

#include "base/result.h"
#include "protocol/desktop_action_result.h"
#include "protocol/desktop_requests.h"

namespace brovanthe {

// The relay link's sign-in and the phone pairing code. Called from several gateway threads at
// once; the implementation guards its own state.
class DesktopRelayControl {
 public:
  virtual ~DesktopRelayControl() = default;

  virtual Result<DesktopActionResult> relay_login(DesktopRelayLoginRequest request) = 0;
  virtual Result<DesktopActionResult> refresh_pairing() = 0;
};

}  // namespace brovanthe
