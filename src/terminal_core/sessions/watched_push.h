#pragma once

#include "protocol/session_id.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "terminal_core/views/push_schedule.h"
#include "terminal_core/views/session_changes_cache.h"
#include "terminal_core/views/session_reply_cache.h"

namespace brovanthe {

// How a pusher writes what it sends besides the whole view (the form it
// rendered the view in): the changes between two views, and the answer that
// none changed.
struct PushWriters {
  ChangesWriter changes;
  ReplyWriter unchanged;
};

// What goes of the key's `rendered` view at `at`, as the schedule chooses:
// the whole view, the changes since the view the key was sent (written once
// for every watcher that holds that view), or null when nothing goes.
ReplyBytes watched_push(PushSchedule& schedule, const TerminalRegistry& registry, const PushKey& key,
                        const RenderedReply& rendered, const PushWriters& writers,
                        PushSchedule::TimePoint at);

}  // namespace brovanthe
