#pragma once

#include <sys/types.h>

#include "base/result.h"

namespace brovanthe::platform {

// The session that has a pty's slave side as its controlling terminal, and
// that session's foreground process group. Both are 0 when no session has it,
// as after the session's leader has exited.
struct PtyJobControl {
  pid_t session = 0;
  pid_t foreground_group = 0;

  // Whether the session's leader (a session's shell) is in the foreground: the user is at its
  // prompt rather than in a program it started.
  bool leader_in_foreground() const { return session != 0 && foreground_group == session; }
};

// Asked through a descriptor of the pty's master side.
Result<PtyJobControl> pty_job_control(int master);

}  // namespace brovanthe::platform
