#include "terminal_core/sessions/shared_workspace.h"

#include <utility>

namespace brovanthe {

SharedWorkspace::SharedWorkspace(TerminalRegistry registry) : registry_(std::move(registry)) {}

Result<SessionInfo> SharedWorkspace::create_and_show(const CreateSessionOptions& options) {
  auto created = registry_.create_session(options);
  if (!created) return created;
  std::lock_guard lock(lock_);
  order_.add_and_activate(*created);
  return created;
}

void SharedWorkspace::focus(const SessionId& id) {
  std::lock_guard lock(lock_);
  order_.activate(id);
}

Result<void> SharedWorkspace::close(const SessionId& id) {
  // Failed or not, the registry no longer lists the session: its window goes too.
  auto closed = registry_.close_session(id);
  std::lock_guard lock(lock_);
  order_.remove(id);
  return closed;
}

WorkspaceSnapshot SharedWorkspace::view() {
  // Listing never waits on a session, so holding the workspace lock around it stays short.
  std::lock_guard lock(lock_);
  const auto sessions = registry_.list_session_fields();
  order_.retain_live(sessions);
  return order_.view(sessions);
}

}  // namespace brovanthe
