#pragma once

#include "base/result.h"
#include "protocol/desktop_action_result.h"

namespace brovanthe {

// The user's answer to the upgrade dialog. Called from several gateway threads at once; the
// implementation guards its own state.
class DesktopUpgrade {
 public:
  virtual ~DesktopUpgrade() = default;

  virtual Result<DesktopActionResult> confirm_upgrade() = 0;
  virtual Result<DesktopActionResult> dismiss_upgrade() = 0;
};

}  // namespace brovanthe
