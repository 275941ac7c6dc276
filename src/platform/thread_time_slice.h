#pragma once

#include <chrono>

namespace brovanthe::platform {

// Asks the scheduler to give the calling thread time in slices of about
// `slice` (Linux 6.12 and later: a fair thread's custom slice). A thread that
// runs in short bursts then waits less behind busy threads when it wakes, and
// a thread it wakes does not take its processor mid-burst. False where the
// system refuses or does not know it; the thread runs on as before.
bool request_time_slice(std::chrono::microseconds slice);

}  // namespace brovanthe::platform
