#pragma once

#include "base/result.h"
#include "protocol/desktop_action_result.h"
#include "protocol/desktop_requests.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// The folders opened as workspaces and their path history. Called from several gateway threads
// at once; the implementation guards its own state. session_created is called by the WebSocket
// session after a client created a session.
class DesktopHistory {
 public:
  virtual ~DesktopHistory() = default;

  virtual void session_created(const SessionInfo& session) = 0;
  virtual Result<DesktopActionResult> open_history(DesktopOpenHistoryRequest request) = 0;
  virtual Result<DesktopActionResult> delete_history(DesktopDeleteHistoryRequest request) = 0;
  virtual Result<DesktopActionResult> pick_dir(DesktopPickRequest request) = 0;
};

}  // namespace brovanthe
