#include "platform/pty_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace brovanthe::platform {
namespace {

bool any_raised(std::span<const StopFlag* const> stops) {
  return std::any_of(stops.begin(), stops.end(), [](const StopFlag* stop) { return stop->raised(); });
}

}  // namespace

Result<void> PtyWriter::write_all(std::string_view bytes, std::chrono::milliseconds stall_limit,
                                  std::span<const StopFlag* const> stops) {
  while (!bytes.empty()) {
    ssize_t count = ::write(master_.get(), bytes.data(), bytes.size());
    if (count >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return system_error(errno);
    if (auto writable = wait_until_writable(stall_limit, stops); !writable) return writable;
  }
  return Ok{};
}

Result<void> PtyWriter::wait_until_writable(std::chrono::milliseconds stall_limit,
                                            std::span<const StopFlag* const> stops) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + stall_limit;
  pollfd ready{master_.get(), POLLOUT, 0};
  int ready_count = 0;
  // A flag has no descriptor to wait on: with flags to watch, the wait goes in short steps.
  while (true) {
    if (any_raised(stops)) return Error("the input was abandoned: its program is being ended");
    const auto left = std::max(std::chrono::milliseconds(0),
                               std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    const auto step = stops.empty() ? left : std::min(left, kStopCheckPeriod);
    ready_count = ::poll(&ready, 1, static_cast<int>(step.count()));
    if (ready_count < 0 && errno == EINTR) continue;
    if (ready_count != 0 || step == left) break;
  }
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
