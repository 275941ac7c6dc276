#pragma once

#include <sys/types.h>

namespace brovanthe::bench {

// The process's user plus system time so far, in seconds, from /proc: its
// threads included, its children not.
double process_cpu_seconds(pid_t process);

}  // namespace brovanthe::bench
