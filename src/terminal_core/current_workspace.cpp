#include "terminal_core/current_workspace.h"

#include <mutex>

namespace brovanthe {

WorkspaceSnapshot current_workspace(const TerminalRegistry& registry, SharedWorkspace& workspace) {
  // Listing never waits on a session, so holding the workspace lock around it stays short.
  std::unique_lock lock(workspace.lock);
  const auto sessions = registry.list_session_fields();
  workspace.order.retain_live(sessions);
  return workspace.order.view(sessions);
}

}  // namespace brovanthe
