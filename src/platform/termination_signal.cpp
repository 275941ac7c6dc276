#include "platform/termination_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {
namespace {

// The handler may run on any thread and may only make async-signal-safe
// calls: it writes the signal's number into a pipe that the waiting thread reads,
// or, after the first signal and once there is one, into the repeat pipe.
int signal_pipe[2] = {-1, -1};
std::atomic<int> repeat_pipe_input{-1};
std::atomic<int> signals_caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may not take a lock");

void forward_signal(int number) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  const bool repeated = signals_caught.fetch_add(1) > 0;
  const int repeat_input = repeat_pipe_input.load();
  const int target = repeated && repeat_input >= 0 ? repeat_input : signal_pipe[1];
  [[maybe_unused]] const ssize_t written = ::write(target, &byte, 1);
  errno = saved_errno;
}

void run_on_each_repeat(UniqueFd output, const std::function<void()>& handler) {
  unsigned char byte = 0;
  while (true) {
    const ssize_t got = ::read(output.get(), &byte, 1);
    if (got == 1) {
      try {
        handler();
      } catch (const std::exception& error) {
        logger_for(log_targets::kPlatform)
            ->error("handling a repeated stop request failed: {}", error.what());
      }
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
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

Result<void> on_repeated_termination_signal(std::function<void()> handler) {
  int repeat_pipe[2] = {-1, -1};
  if (::pipe2(repeat_pipe, O_CLOEXEC) != 0)
    return Error("failed to make the signal pipe", system_error(errno));
  UniqueFd output(repeat_pipe[0]);
  UniqueFd input(repeat_pipe[1]);
  ::fcntl(input.get(), F_SETFL, O_NONBLOCK);
  // Detached, and its pipe kept open, for the life of the process: the handler may write at any time.
  std::thread(run_on_each_repeat, std::move(output), std::move(handler)).detach();
  repeat_pipe_input.store(input.release());
  return Ok{};
}

int termination_signal_descriptor() { return signal_pipe[0]; }

}  // namespace brovanthe::platform
