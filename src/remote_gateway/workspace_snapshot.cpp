/*
 * Prunes the shared window order against one session list and views it with that same list, under
 * one lock.
 */
#include "remote_gateway/workspace_snapshot.h"

#include <mutex>

namespace brovanthe {

WorkspaceSnapshot workspace_snapshot(const GatewayState& state) {
  const auto sessions = state.registry.list_sessions();
  std::unique_lock lock(state.workspace->lock);
  state.workspace->order.retain_live(sessions);
  return state.workspace->order.view(sessions);
}

}  // namespace brovanthe
