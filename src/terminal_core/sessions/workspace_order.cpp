/*
 * Keeps the window row as a duplicate-free list of session ids plus one active id, and joins both
 * with a caller's session list to build a snapshot. Removing and pruning end in repair_active(),
 * so a set active id is one of the listed ids. Titles and other fields are not stored here: view()
 * reads them from the list it is given.
 */
#include "terminal_core/sessions/workspace_order.h"

#include <algorithm>

namespace brovanthe {
namespace {

// The pointer points into `sessions`, so it holds only while that vector lives unchanged; null
// means no such session.
const SessionInfo* next_window(const std::vector<SessionInfo>& sessions, const SessionId& id) {
  auto found = std::find_if(sessions.begin(), sessions.end(),
                            [&id](const SessionInfo& session) { return session.id == id; });
  return found == sessions.end() ? nullptr : &*found;
}

}  // namespace

bool WorkspaceOrder::contains(const SessionId& id) const {
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void WorkspaceOrder::repair_active() {
  if (active_ && !contains(*active_)) {
    // With ids A, B, C and B active, removing B makes A active; removing the last id leaves none
    // active.
    active_ = ids_.empty() ? std::nullopt : std::optional<SessionId>(ids_.front());
  }
}

void WorkspaceOrder::add_and_activate(const SessionInfo& session) {
  if (!contains(session.id)) ids_.push_back(session.id);
  active_ = session.id;
}

void WorkspaceOrder::activate(const SessionId& id) {
  if (contains(id)) active_ = id;
}

void WorkspaceOrder::remove(const SessionId& id) {
  std::erase(ids_, id);
  repair_active();
}

void WorkspaceOrder::retain_live(const std::vector<SessionInfo>& sessions) {
  std::erase_if(ids_, [&sessions](const SessionId& id) { return next_window(sessions, id) == nullptr; });
  repair_active();
}

WorkspaceSnapshot WorkspaceOrder::view(const std::vector<SessionInfo>& sessions) const {
  WorkspaceSnapshot snapshot;
  for (const SessionId& id : ids_) {
    const SessionInfo* session = next_window(sessions, id);
    if (session == nullptr) continue;
    snapshot.windows.push_back(WorkspaceWindow{
        .session_id = id,
        .title = session->title,
        .target = session->target,
        .cwd = session->cwd,
        .command = session->command,
        .connected = session->connected,
        .focused = active_ == id,
    });
  }
  // The active id is copied without a look at `sessions`, so retain_live() on the same list has to
  // come first for it to name a listed window.
  if (active_) {
    snapshot.active_session_id = active_;
  } else if (!ids_.empty()) {
    snapshot.active_session_id = ids_.front();
  }
  return snapshot;
}

}  // namespace brovanthe
