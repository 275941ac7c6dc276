#include "platform/termination_stop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "platform/termination_signal.h"

namespace brovanthe::platform {
namespace {

// Returns once a signal waits or the wake pipe is written to or closed. The signal is not read.
void watch(UniqueFd wake_output, StopFlag& flag) {
  pollfd watched[2] = {{termination_signal_descriptor(), POLLIN, 0}, {wake_output.get(), POLLIN, 0}};
  while (true) {
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (watched[0].revents & POLLIN) != 0) flag.raise();
    return;
  }
}

}  // namespace

Result<std::unique_ptr<TerminationStop>> TerminationStop::start(StopFlag& flag) {
  int wake[2] = {-1, -1};
  if (::pipe2(wake, O_CLOEXEC) != 0) return Error("failed to make the stop pipe", system_error(errno));
  return std::unique_ptr<TerminationStop>(new TerminationStop(UniqueFd(wake[0]), UniqueFd(wake[1]), flag));
}

TerminationStop::TerminationStop(UniqueFd wake_output, UniqueFd wake_input, StopFlag& flag)
    : wake_input_(std::move(wake_input)), watcher_(watch, std::move(wake_output), std::ref(flag)) {}

TerminationStop::~TerminationStop() {
  wake_input_.reset();
  watcher_.join();
}

}  // namespace brovanthe::platform
