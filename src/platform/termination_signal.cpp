#include "platform/termination_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace brovanthe::platform {
namespace {

// The handler may run on any thread and may only make async-signal-safe
// calls: it writes the signal's number into a pipe that the waiting thread reads.
int signal_pipe[2] = {-1, -1};

void forward_signal(int number) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

Result<void> catch_termination_signals() {
  if (signal_pipe[0] < 0 && ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return Error("failed to make the signal pipe", system_error(errno));
  }
  // Only the writing end must never block inside the handler.
  ::fcntl(signal_pipe[0], F_SETFL, 0);
  struct sigaction action {};
  action.sa_handler = forward_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGINT, SIGTERM}) {
    if (::sigaction(number, &action, nullptr) != 0) {
      return Error("failed to catch signal " + std::to_string(number), system_error(errno));
    }
  }
  return Ok{};
}

int wait_for_termination_signal() {
  unsigned char byte = 0;
  while (true) {
    const ssize_t got = ::read(signal_pipe[0], &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    // The pipe cannot close while the process runs; treat anything else as a stop request.
    return SIGTERM;
  }
}

int termination_signal_descriptor() { return signal_pipe[0]; }

}  // namespace brovanthe::platform
