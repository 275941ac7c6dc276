#pragma once

#include "protocol/desktop_state.h"

namespace brovanthe {

// The desktop side's state as the desktop page shows it. Called from several gateway threads at
// once; the implementation guards its own state.
class DesktopStatus {
 public:
  virtual ~DesktopStatus() = default;

  virtual DesktopState desktop_state() = 0;
};

}  // namespace brovanthe
