#pragma once

namespace brovanthe::platform {

// Serves blocks of a megabyte or more from mappings of their own, handed back to the system when
// freed. The C library otherwise raises that bound to the largest block freed so far, then keeps
// such blocks in each thread's arena: after a burst of large replies the process would stay at
// its peak. For the program's start, before its threads.
void return_large_blocks_when_freed();

// Hands the heap's free memory back to the system. Takes each arena's lock in turn while it walks
// its free blocks: for after a burst of large buffers, not for every free.
void return_free_memory();

}  // namespace brovanthe::platform
