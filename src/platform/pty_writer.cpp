#include "platform/pty_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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
      pollfd ready{master_.get(), POLLOUT, 0};
      const int ready_count = ::poll(&ready, 1, static_cast<int>(stall_limit_.count()));
      if (ready_count > 0 || (ready_count < 0 && errno == EINTR)) continue;
      if (ready_count == 0) return Error("the program has not read its input for " + std::to_string(stall_limit_.count()) + " ms");
    }
    return system_error(errno);
  }
  return Ok{};
}

}  // namespace brovanthe::platform
