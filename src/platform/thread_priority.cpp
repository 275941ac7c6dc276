#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace brovanthe::platform {

void run_this_thread_in_background() {
  // A thread's nice value is its own: PRIO_PROCESS with a thread id.
  const id_t thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, thread);
  if (errno != 0) return;
  ::setpriority(PRIO_PROCESS, thread, std::max(current, kBackgroundNice));
}

}  // namespace brovanthe::platform
