#pragma once

#include <sys/types.h>

#include <span>

namespace brovanthe::platform {

// Sends SIGHUP to every process still in the session `session_id` (the pid of
// the session's leader): what a terminal's hang-up reaches when its shell is
// gone. Processes that left the session (setsid) are not in it; those that
// ignore the signal (nohup) live on. Safe after the leader was reaped: the
// system gives no new process that number while the session has members.
void hang_up_session(pid_t session_id);
// The same for many sessions in one pass over the system's processes.
void hang_up_sessions(std::span<const pid_t> session_ids);

}  // namespace brovanthe::platform
