#pragma once

#include <sys/types.h>

namespace brovanthe::platform {

// The session that has a pty's slave side as its controlling terminal, and
// that session's foreground process group. Both are 0 when no session has it,
// as after the session's leader has exited.
struct PtyJobControl {
  pid_t session = 0;
  pid_t foreground_group = 0;
};

}  // namespace brovanthe::platform
