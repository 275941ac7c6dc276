#pragma once

#include "remote_gateway/desktop_integration/desktop_upgrade.h"
#include "remote_gateway/fake_desktop_script.h"

namespace brovanthe::test_support {

// Records the answers to the upgrade dialog and answers the scripted action result.
class FakeDesktopUpgrade final : public DesktopUpgrade {
 public:
  explicit FakeDesktopUpgrade(FakeDesktopScript& script) : script_(script) {}

  Result<DesktopActionResult> confirm_upgrade() override {
    return script_.outcome("confirm_upgrade", "", action);
  }
  Result<DesktopActionResult> dismiss_upgrade() override {
    return script_.outcome("dismiss_upgrade", "", action);
  }

 private:
  static DesktopActionResult action(const FakeDesktopScript::Replies& replies) { return replies.action; }

  FakeDesktopScript& script_;
};

}  // namespace brovanthe::test_support
