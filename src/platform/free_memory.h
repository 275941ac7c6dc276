#pragma once

namespace brovanthe::platform {

// Hands the heap's free memory back to the system. The C library keeps what is freed for later
// allocations, each thread's in an arena of its own, and once a large block is freed it serves the
// next blocks of that size from these arenas too: after a burst of large buffers the process would
// keep its peak size. Takes each arena's lock in turn while it walks its free blocks: for after
// such a burst, not for every free.
void return_free_memory();

}  // namespace brovanthe::platform
