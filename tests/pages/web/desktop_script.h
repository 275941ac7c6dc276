#pragma once

#include <string>

#include "base/result.h"
#include "remote_gateway/fake_desktop_integration.h"

namespace brovanthe::test_support {

// Applies one line of a browser test's script to the fake desktop: a JSON object whose members each
// replace one part of what the fake answers from now on.
//   "window_states": [DesktopWindowState…]   "relay": DesktopRelayState   "upgrade": UpgradeStatus
//   "balance": DesktopBalance   "payment": DesktopPaymentResult   "usage": DesktopUsageSummary
//   "velmora_reply": the reply of the game actions   "velmora_games": the user's games
//   "fail": {operation: error text, or null to succeed again}
//   "after": {operation: {"relay": …, "upgrade": …}}: the desktop state once that operation succeeds
// Objects take the protocol's field names; missing fields keep their defaults.
Result<void> apply_desktop_script(FakeDesktopIntegration& desktop, const std::string& line);

}  // namespace brovanthe::test_support
