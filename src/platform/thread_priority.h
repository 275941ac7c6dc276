#pragma once

namespace brovanthe::platform {

// How far below the usual priority background work runs. The kernel weighs
// a thread at nice 3 at about half one at the usual priority, so a pair of
// such threads (a session's reading and feeding) counts as one thread of the
// process: under contention it gets a thread's fair share, neither starved
// by the threads that answer many clients (at nice 10 a flood's output fell
// seconds behind) nor crowding them out when many sessions print at once.
inline constexpr int kBackgroundNice = 3;

// Lowers the calling thread to kBackgroundNice (never raises it); threads it
// starts afterwards inherit that. Where the system refuses, the thread keeps
// its priority.
void run_this_thread_in_background();

}  // namespace brovanthe::platform
