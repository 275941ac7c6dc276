/*
 * Poll and non-blocking reads are reduced to three answers: a positive count for output, 0 for the
 * end or a raised stop, and an empty optional for nothing yet. read() repeats read_once until one
 * of the first two or an error comes, while read_waiting tries read_now first and polls only when
 * that finds nothing. The stop eventfd is never drained, so once raised it ends every later poll.
 */
#include "platform/pty_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace brovanthe::platform {

void PtyReadStop::raise() const {
  const std::uint64_t one = 1;
  // An eventfd write only fails when the counter would overflow: already raised.
  [[maybe_unused]] ssize_t ignored = ::write(event_.get(), &one, sizeof one);
}

Result<std::optional<std::size_t>> PtyReader::read_once(std::span<char> buffer, int timeout_ms) {
  pollfd ready[2] = {{master_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
  const int polled = ::poll(ready, 2, timeout_ms);
  if (polled < 0) {
    if (errno == EINTR) return std::optional<std::size_t>();
    return system_error(errno);
  }
  // Checked before the output, so a stop wins even while the master stays readable.
  if (ready[1].revents != 0) return std::optional<std::size_t>(0);
  // Any bit counts, not just POLLIN: a hang-up must reach read_now, which turns EIO into 0.
  if (ready[0].revents == 0) return std::optional<std::size_t>();
  return read_now(buffer);
}

Result<std::optional<std::size_t>> PtyReader::read_now(std::span<char> buffer) {
  // The description is non-blocking: EAGAIN means nothing yet.
  ssize_t count = ::read(master_.get(), buffer.data(), buffer.size());
  if (count >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(count));
  if (errno == EIO) return std::optional<std::size_t>(0);
  if (errno == EINTR || errno == EAGAIN) return std::optional<std::size_t>();
  return system_error(errno);
}

Result<std::size_t> PtyReader::read(std::span<char> buffer) {
  while (true) {
    auto count = read_once(buffer, -1);
    if (!count) return std::move(count).error();
    if (*count) return **count;
  }
}

Result<std::optional<std::size_t>> PtyReader::read_waiting(std::span<char> buffer) {
  auto count = read_now(buffer);
  if (!count || *count) return count;
  // Nothing to read: one look at both, so a raised stop is reported.
  return read_once(buffer, 0);
}

Result<PtyReadStop> PtyReader::stop_handle() const {
  auto copy = stop_.duplicate();
  if (!copy) return std::move(copy).error();
  return PtyReadStop(std::move(copy).value());
}

}  // namespace brovanthe::platform
