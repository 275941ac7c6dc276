#include "platform/pty_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace brovanthe::platform {

Result<void> PtyWriter::write_all(std::string_view bytes, std::chrono::milliseconds stall_limit) {
  while (!bytes.empty()) {
    ssize_t count = ::write(master_.get(), bytes.data(), bytes.size());
    if (count >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return system_error(errno);
    if (auto writable = wait_until_writable(stall_limit); !writable) return writable;
  }
  return Ok{};
}

Result<void> PtyWriter::wait_until_writable(std::chrono::milliseconds stall_limit) const {
  pollfd ready{master_.get(), POLLOUT, 0};
  int ready_count;
  do {
    ready_count = ::poll(&ready, 1, static_cast<int>(stall_limit.count()));
  } while (ready_count < 0 && errno == EINTR);
  if (ready_count < 0) return system_error(errno);
  if (ready_count == 0) {
    return Error("the program has not read its input for " + std::to_string(stall_limit.count()) + " ms");
  }
  // A hang-up without room: nobody holds the child side any more, so the
  // queue will never drain (writing again would only spin).
  if ((ready.revents & POLLOUT) == 0) return Error("the program's terminal is closed");
  return Ok{};
}

}  // namespace brovanthe::platform
