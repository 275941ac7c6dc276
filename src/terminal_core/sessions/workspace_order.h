#pragma once

#include <optional>
#include <vector>

#include "protocol/session_id.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// The row of session windows the clients show: ids in the order they were
// added, and the active one. Takes no lock of its own: callers hold the
// workspace lock (write lock for the changing operations) around every call.
class WorkspaceOrder {
 public:
  // Appends the session's id unless present, and makes it active.
  void add_and_activate(const SessionInfo& session);
  // Makes the id active when it is in the list; otherwise nothing.
  void activate(const SessionId& id);
  // Drops the id; a removed active id passes to the first remaining one.
  void remove(const SessionId& id);
  // Drops every id without a session in `sessions`; repairs the active id.
  void retain_live(const std::vector<SessionInfo>& sessions);
  // The windows of the ids that have a session in `sessions`, in order.
  WorkspaceSnapshot view(const std::vector<SessionInfo>& sessions) const;

 private:
  bool contains(const SessionId& id) const;
  void repair_active();

  std::vector<SessionId> ids_;
  std::optional<SessionId> active_;
};

}  // namespace brovanthe
