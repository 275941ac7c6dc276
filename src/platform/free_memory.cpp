#include "platform/free_memory.h"

#include <malloc.h>

namespace brovanthe::platform {

void return_large_blocks_when_freed() {
  // Setting the bound also keeps the library from raising it, and its trim bound, later.
  constexpr int kOwnMappingBytes = 1024 * 1024;
  ::mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

void return_free_memory() { ::malloc_trim(0); }

}  // namespace brovanthe::platform
