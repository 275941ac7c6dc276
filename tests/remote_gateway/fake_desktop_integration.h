#pragma once

#include <memory>

#include "remote_gateway/desktop_integration/desktop_integration.h"
#include "remote_gateway/fake_desktop_account.h"
#include "remote_gateway/fake_desktop_games.h"
#include "remote_gateway/fake_desktop_history.h"
#include "remote_gateway/fake_desktop_relay_control.h"
#include "remote_gateway/fake_desktop_script.h"
#include "remote_gateway/fake_desktop_status.h"
#include "remote_gateway/fake_desktop_upgrade.h"

namespace brovanthe::test_support {

// A scriptable desktop side for gateway tests: every feature's fake, sharing one script. Make it
// with std::make_shared; the handles integration() gives keep it alive.
class FakeDesktopIntegration final : public FakeDesktopScript,
                                     public std::enable_shared_from_this<FakeDesktopIntegration> {
 public:
  // Every feature, as the gateway is handed them.
  DesktopIntegration integration() {
    const auto self = shared_from_this();
    return {{self, &status_},  {self, &history_}, {self, &relay_},
            {self, &account_}, {self, &upgrade_}, {self, &games_}};
  }

  FakeDesktopGames& games() { return games_; }

 private:
  FakeDesktopStatus status_{*this};
  FakeDesktopHistory history_{*this};
  FakeDesktopRelayControl relay_{*this};
  FakeDesktopAccount account_{*this};
  FakeDesktopUpgrade upgrade_{*this};
  FakeDesktopGames games_{*this};
};

}  // namespace brovanthe::test_support
