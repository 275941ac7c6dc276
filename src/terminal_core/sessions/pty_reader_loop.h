#pragma once

#include <memory>

#include "platform/pty_reader.h"
#include "terminal_core/sessions/session_input_queue.h"
#include "terminal_core/views/session_views.h"

namespace brovanthe {

// The body of a session's reader thread: moves the child's output into the
// emulator, hands the emulator's answers to `replies` and refreshes the views
// until the output ends, then marks the session disconnected. Never throws.
void pty_reader_loop(platform::PtyReader reader, std::shared_ptr<SessionViews> views,
                     SessionInputQueue::ReplySender replies);

}  // namespace brovanthe
