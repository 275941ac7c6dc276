#pragma once

#include <memory>

#include "remote_gateway/desktop_integration/desktop_account.h"
#include "remote_gateway/desktop_integration/desktop_games.h"
#include "remote_gateway/desktop_integration/desktop_history.h"
#include "remote_gateway/desktop_integration/desktop_relay_control.h"
#include "remote_gateway/desktop_integration/desktop_status.h"
#include "remote_gateway/desktop_integration/desktop_upgrade.h"

namespace brovanthe {

// What the gateway asks of the desktop side, one handle per feature. A route whose feature is
// absent answers 501; without `history` a created session is reported to nobody.
struct DesktopIntegration {
  std::shared_ptr<DesktopStatus> status;
  std::shared_ptr<DesktopHistory> history;
  std::shared_ptr<DesktopRelayControl> relay;
  std::shared_ptr<DesktopAccount> account;
  std::shared_ptr<DesktopUpgrade> upgrade;
  std::shared_ptr<DesktopGames> games;

  // Every feature served by the one object `desktop`; none when it is null.
  template <typename Desktop>
  static DesktopIntegration all_of(const std::shared_ptr<Desktop>& desktop) {
    return {desktop, desktop, desktop, desktop, desktop, desktop};
  }
};

}  // namespace brovanthe
