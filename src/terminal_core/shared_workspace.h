#pragma once

#include <memory>
#include <shared_mutex>

#include "terminal_core/workspace_order.h"

namespace brovanthe {

// The one WorkspaceOrder of the process behind the "workspace" lock, shared by
// the gateway, the desktop backend and the relay link. Callers take the write
// lock for the changing operations and never call the terminal registry (but
// for list_sessions, which never waits on a session) or the desktop backend
// while holding it.
struct SharedWorkspace {
  std::shared_mutex lock;
  WorkspaceOrder order;
};

using SharedWorkspaceHandle = std::shared_ptr<SharedWorkspace>;

}  // namespace brovanthe
