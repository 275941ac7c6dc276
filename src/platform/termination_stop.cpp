/*
 * Turns SIGINT and SIGTERM into calls made on an ordinary thread. The signal handler puts a byte
 * into a process-wide pipe; the watcher thread polls that pipe together with a wake pipe owned by
 * the object. The first byte it reads requests the program's stop, and later ones run the repeat
 * handler if one is set. Closing the write end of the wake pipe is what ends the watcher, so
 * destruction closes it before joining.
 */
#include "platform/termination_stop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <string>
#include <utility>

#include "base/log_targets.h"
#include "base/logging.h"

namespace brovanthe::platform {
namespace {

// The handler may run on any thread and may only make async-signal-safe calls: it writes the
// signal's number into a pipe that the watcher reads.
int signal_pipe[2] = {-1, -1};

void forward_signal(int number) {
  // write may change errno, and the interrupted code may be about to read it, so it is restored
  // before returning.
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

Result<void> catch_termination_signals() {
  // The pipe comes before the handlers, which write to it, and a second call reuses it. O_NONBLOCK
  // keeps the handler from hanging on a full pipe: the byte is then dropped.
  if (signal_pipe[0] < 0 && ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return Error("failed to make the signal pipe", system_error(errno));
  }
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

void log_failure(const char* what, const std::exception& error) {
  logger_for(log_targets::kPlatform)->error("{} failed: {}", what, error.what());
}

}  // namespace

Result<std::unique_ptr<TerminationStop>> TerminationStop::start(ProgramStop& stop) {
  if (auto caught = catch_termination_signals(); !caught) return caught.error();
  int wake[2] = {-1, -1};
  if (::pipe2(wake, O_CLOEXEC) != 0) return Error("failed to make the stop pipe", system_error(errno));
  return std::unique_ptr<TerminationStop>(new TerminationStop(UniqueFd(wake[0]), UniqueFd(wake[1]), stop));
}

// The thread starts inside the initializer list and uses mutex_ and repeat_handler_, so watcher_
// must stay the last member declared.
TerminationStop::TerminationStop(UniqueFd wake_output, UniqueFd wake_input, ProgramStop& stop)
    : wake_input_(std::move(wake_input)),
      watcher_([this, output = std::move(wake_output), &stop]() mutable { watch(std::move(output), stop); }) {
}

TerminationStop::~TerminationStop() {
  // Closing the write end gives the watcher POLLHUP; without it join would wait on a poll that has
  // no timeout.
  wake_input_.reset();
  watcher_.join();
}

void TerminationStop::on_repeated_signal(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  repeat_handler_ = std::move(handler);
}

// Takes the signals one by one until the wake pipe is written to or closed.
void TerminationStop::watch(UniqueFd wake_output, ProgramStop& stop) {
  pollfd watched[2] = {{signal_pipe[0], POLLIN, 0}, {wake_output.get(), POLLIN, 0}};
  bool first = true;
  while (true) {
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // The wake pipe is checked first, so signals still queued at shutdown are left unread.
    if (ready <= 0 || (watched[1].revents & (POLLIN | POLLHUP)) != 0) return;
    unsigned char byte = 0;
    if (::read(signal_pipe[0], &byte, 1) != 1) continue;
    try {
      if (first) {
        // Cleared before the request, so that even if that throws, the next signal counts as a
        // repeat.
        first = false;
        stop.request();
      } else {
        handle_repeat();
      }
    } catch (const std::exception& error) {
      log_failure("handling a stop request", error);
    }
  }
}

void TerminationStop::handle_repeat() {
  std::function<void()> handler;
  {
    // Copied under the lock but called outside it, so a slow handler does not block
    // on_repeated_signal and may call it itself.
    std::lock_guard lock(mutex_);
    handler = repeat_handler_;
  }
  if (handler) handler();
}

}  // namespace brovanthe::platform
