#include "platform/free_memory.h"

#include <malloc.h>

namespace brovanthe::platform {

void return_large_blocks_when_freed() {
  // Setting the bound also keeps the library from raising it, and its trim bound, later.
  constexpr int kOwnMappingBytes = 1024 * 1024;
  ::mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

void return_free_memory() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's heap is its own: the C library's is never set up, and the first trims, from two
  // threads at once, would set it up together and crash.
#else
  ::malloc_trim(0);
#endif
}

}  // namespace brovanthe::platform
