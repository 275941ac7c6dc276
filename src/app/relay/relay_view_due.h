#pragma once

#include <atomic>
#include <memory>

#include "protocol/session_id.h"

namespace brovanthe {

// A session that phones watch has changed: its view is due to them. Sent by
// the session's reader thread, so that the relay thread wakes to push it;
// `unread`, shared by every phone's listener of the session, is set while one
// is on its way, so that a relay thread busy sending meanwhile finds one per
// session, not one per change or per phone.
struct RelayViewDue {
  SessionId session;
  std::shared_ptr<std::atomic<bool>> unread;
};

}  // namespace brovanthe
