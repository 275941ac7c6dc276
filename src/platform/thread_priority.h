#pragma once

namespace brovanthe::platform {

// How far below the usual priority background work runs: its threads get
// the processor when the process's other threads leave it, and count little
// in the share the kernel gives the process as a whole.
inline constexpr int kBackgroundNice = 10;

// Lowers the calling thread to kBackgroundNice (never raises it); threads it
// starts afterwards inherit that. Where the system refuses, the thread keeps
// its priority.
void run_this_thread_in_background();

}  // namespace brovanthe::platform
