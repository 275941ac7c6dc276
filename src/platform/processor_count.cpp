/*
 * Counts the processors in the affinity mask, falling back to the standard library's count, which
 * may be 0, when the mask cannot be read.
 */
#include "platform/processor_count.h"

#include <sched.h>

#include <thread>

namespace brovanthe::platform {

std::size_t usable_processor_count() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
  return std::thread::hardware_concurrency();
}

}  // namespace brovanthe::platform
