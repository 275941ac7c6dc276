#pragma once

#include <optional>

#include "base/result.h"
#include "terminal_core/terminal_registry.h"

namespace brovanthe {

// The program from its start to the end of serving, on the main thread:
// builds the backend and the gateway, checks the gateway's health, then shows
// the desktop window or, without a display, serves until SIGINT or SIGTERM.
class DesktopProgram {
 public:
  // The exit status, or the fatal start failure. The gateway is released
  // before this returns, whichever way it ends.
  Result<int> run();

  // Closes every session, so that no agent outlives the program. Safe to call
  // when run() failed before any session could exist.
  void end_sessions();

 private:
  std::optional<TerminalRegistry> registry_;
};

}  // namespace brovanthe
