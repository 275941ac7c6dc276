/*
 * Pairs the terminal registry, which owns the session operations, with the window order, which
 * `lock_` guards. Creating and closing go to the registry first and take the lock only to update
 * the order, so the lock is not held during that work. Calls that leave the order alone pass
 * straight through to the registry.
 */
#include "terminal_core/shared_workspace.h"

#include <utility>

namespace brovanthe {

SharedWorkspace::SharedWorkspace(TerminalRegistry registry) : registry_(std::move(registry)) {}

Result<SessionInfo> SharedWorkspace::create_and_show(const CreateSessionOptions& options) {
  auto created = registry_.create_session(options);
  if (!created) return created;
  std::lock_guard lock(lock_);
  // If the session was closed before this point, its id is added all the same, and the next view()
  // prunes it.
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

Result<SessionInfo> SharedWorkspace::rename(const SessionId& id, std::string_view title) {
  // The order holds ids alone and view() takes titles from the registry, so a rename needs no lock
  // here.
  return registry_.rename_session(id, title);
}

void SharedWorkspace::submit_input(const SessionId& id, std::string bytes, InputKind kind,
                                   std::function<void(Result<void>)> done) {
  registry_.submit_input(id, std::move(bytes), kind, std::move(done));
}

std::optional<ReplyBytes> SharedWorkspace::snapshot_reply(const SessionId& id, const ReplyWindow& window,
                                                          ReplyWriter form) const {
  return registry_.snapshot_reply(id, window, form);
}

std::shared_ptr<const TerminalSnapshot> SharedWorkspace::shared_snapshot(const SessionId& id,
                                                                         const ReplyWindow& window) const {
  return registry_.shared_snapshot(id, window);
}

WorkspaceSnapshot SharedWorkspace::view() {
  // Listing never waits on a session, so holding the workspace lock around it stays short.
  std::lock_guard lock(lock_);
  // Listed under the lock: with an older list, retain_live() would drop a session that was created
  // and added in the meantime, and its window would not come back.
  const auto sessions = registry_.list_session_fields();
  order_.retain_live(sessions);
  return order_.view(sessions);
}

}  // namespace brovanthe
