#include "platform/pty_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace brovanthe::platform {

Result<void> PtyWriter::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(master_.get(), bytes.data(), bytes.size());
    if (count >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      // Another handle of the same pty may have made it non-blocking.
      pollfd ready{master_.get(), POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return system_error(errno);
  }
  return Ok{};
}

}  // namespace brovanthe::platform
