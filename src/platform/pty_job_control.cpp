#include "platform/pty_job_control.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace brovanthe::platform {

Result<PtyJobControl> pty_job_control(int master) {
  PtyJobControl job_control;
  // The master side may ask about the slave's session; ENOTTY means it has none.
  job_control.session = ::tcgetsid(master);
  if (job_control.session < 0 && errno != ENOTTY) return system_error(errno);
  if (job_control.session < 0) return PtyJobControl{};
  job_control.foreground_group = ::tcgetpgrp(master);
  if (job_control.foreground_group < 0) return system_error(errno);
  return job_control;
}

}  // namespace brovanthe::platform
