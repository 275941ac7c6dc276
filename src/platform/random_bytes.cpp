/*
 * Calls getrandom until the buffer is full, failing on any error but EINTR.
 */
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace brovanthe::platform {

bool fill_random_bytes(void* bytes, std::size_t size) {
  auto* out = static_cast<unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t got = ::getrandom(out, size, GRND_NONBLOCK);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // After 10 of 16 bytes, the next call asks for 6.
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace brovanthe::platform
