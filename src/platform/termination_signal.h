#pragma once

#include <functional>

#include "base/result.h"

namespace brovanthe::platform {

// From now on SIGINT and SIGTERM no longer end the process: whichever thread
// they reach, they only wake wait_for_termination_signal, so the program can
// end in order. Call from the main thread; calling again changes nothing.
Result<void> catch_termination_signals();

// Blocks until SIGINT or SIGTERM arrives (or has arrived since
// catch_termination_signals) and returns its number.
int wait_for_termination_signal();

// From now on every signal after the first runs `handler` on a thread of its own instead of
// waking wait_for_termination_signal: the thread that took the first may be held up ending the
// program, and a repeated request to stop must not wait for it. Call once, after
// catch_termination_signals.
Result<void> on_repeated_termination_signal(std::function<void()> handler);

// Readable while a caught signal waits to be taken by wait_for_termination_signal,
// for an event loop to watch; -1 before catch_termination_signals.
int termination_signal_descriptor();

}  // namespace brovanthe::platform
