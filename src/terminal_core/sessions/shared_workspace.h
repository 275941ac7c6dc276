#pragma once

#include <memory>
#include <mutex>

#include "base/result.h"
#include "protocol/terminal_views.h"
#include "terminal_core/sessions/create_session_options.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "terminal_core/sessions/workspace_order.h"

namespace brovanthe {

// The one workspace of the process: its sessions, the row of their windows
// and the one active window. The gateway's /ws, the relay link and the
// desktop backend all change it through here, so every transport shows the
// same order and the same active session. Safe on any thread.
//
// Lock order: the workspace lock before the registry's. It is held only
// around an order change and around listing the sessions for a view (which
// never waits on a session), never while a session starts, ends or renders.
class SharedWorkspace {
 public:
  explicit SharedWorkspace(TerminalRegistry registry);

  // For what leaves the windows alone: the session list, one session's
  // fields, renames, sizes, input, snapshots, ending every session at
  // program end.
  TerminalRegistry& registry() { return registry_; }

  // Starts a session and shows its window, last in the row and active.
  Result<SessionInfo> create_and_show(const CreateSessionOptions& options);
  // Makes the session's window active when the row holds it; otherwise nothing.
  void focus(const SessionId& id);
  // Ends the session (blocking meanwhile, see TerminalRegistry::close_session)
  // and drops its window, even when ending it failed; an active one passes
  // to the first that remains.
  Result<void> close(const SessionId& id);
  // The windows as clients are shown them. Drops from the row the sessions
  // that left the registry; they are listed inside the workspace lock, so a
  // session that another thread creates and shows meanwhile is never dropped
  // as gone.
  WorkspaceSnapshot view();

 private:
  TerminalRegistry registry_;
  std::mutex lock_;
  WorkspaceOrder order_;
};

using SharedWorkspaceHandle = std::shared_ptr<SharedWorkspace>;

}  // namespace brovanthe
