#include "platform/pty_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace brovanthe::platform {

Result<std::size_t> PtyReader::read(std::span<char> buffer) {
  while (true) {
    ssize_t count = ::read(master_.get(), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno == EIO) return std::size_t{0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      // Another handle of the same pty may have made it non-blocking.
      pollfd ready{master_.get(), POLLIN, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return system_error(errno);
  }
}

bool PtyReader::has_pending_output() const {
  pollfd ready{master_.get(), POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0;
}

}  // namespace brovanthe::platform
