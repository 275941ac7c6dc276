/*
 * Adds the close-on-exec flag while keeping the descriptor's other flags; either call failing
 * gives false.
 */
#include "platform/close_on_exec.h"

#include <fcntl.h>

namespace brovanthe::platform {

bool set_close_on_exec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

}  // namespace brovanthe::platform
