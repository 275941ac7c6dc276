#pragma once

#include "base/result.h"

namespace brovanthe::platform {

// From now on SIGINT and SIGTERM no longer end the process: whichever thread
// they reach, they only wake wait_for_termination_signal, so the program can
// end in order. Call once, from the main thread.
Result<void> catch_termination_signals();

// Blocks until SIGINT or SIGTERM arrives (or has arrived since
// catch_termination_signals) and returns its number.
int wait_for_termination_signal();

}  // namespace brovanthe::platform
