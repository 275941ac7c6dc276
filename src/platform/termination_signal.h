#pragma once

#include "base/result.h"

namespace brovanthe::platform {

// From now on SIGINT and SIGTERM no longer end the process: whichever thread
// they reach, they only wake wait_for_termination_signal, so the program can
// end in order. Call from the main thread; calling again changes nothing.
Result<void> catch_termination_signals();

// Blocks until SIGINT or SIGTERM arrives (or has arrived since
// catch_termination_signals) and returns its number.
int wait_for_termination_signal();

// Readable while a caught signal waits to be taken by wait_for_termination_signal,
// for an event loop to watch; -1 before catch_termination_signals.
int termination_signal_descriptor();

}  // namespace brovanthe::platform
