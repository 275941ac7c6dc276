/*
 * Sets the process-wide disposition of SIGPIPE, so one call covers every thread.
 */
#include "platform/broken_pipes.h"

#include <csignal>

namespace brovanthe::platform {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace brovanthe::platform
