/*
 * Splits a child's start around a fork that the caller makes. prepare_child_launch runs before it,
 * where memory may still be allocated and errors returned; become_child runs in the child and can
 * only send raw ChildStartFailure bytes down a descriptor, which describe_child_start_failure
 * turns into an error in the parent. Success sends nothing: the descriptor closes on exec.
 */
#include "platform/child_launch.h"

#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/child_environment.h"
#include "platform/descriptor_limit.h"
#include "platform/program_lookup.h"

namespace brovanthe::platform {
namespace {

// The system calls take C strings, so an argument "a\0b" would reach the program as just "a".
bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

[[noreturn]] void report_and_exit(int report_fd, ChildStartStep step) {
  // errno is read before anything else can change it, so this must be called straight after the
  // call that failed.
  ChildStartFailure failure{step, errno};
  const char* bytes = reinterpret_cast<const char*>(&failure);
  std::size_t left = sizeof failure;
  // A short write goes on with the remaining bytes. Any error but an interruption gives up, as
  // there is no other way to report.
  while (left > 0) {
    ssize_t written = ::write(report_fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
  ::_exit(127);
}

// The program starts with default handlers and nothing blocked, whatever this
// process (or its fork-time signal block) had set up.
void reset_signals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ::sigaction(signal_number, &default_action, nullptr);
  }
  // Unblocking comes last: a signal left pending then meets the default action, not a handler
  // inherited from the parent.
  sigset_t nothing;
  ::sigemptyset(&nothing);
  ::sigprocmask(SIG_SETMASK, &nothing, nullptr);
}

}  // namespace

Result<ChildLaunch> prepare_child_launch(const LaunchSpec& launch_spec,
                                         const std::filesystem::path& working_folder) {
  ChildLaunch launch;
  launch.working_folder = working_folder.string();
  if (holds_nul(launch.working_folder)) return Error("the working folder holds a NUL byte");
  for (std::size_t index = 0; index < launch_spec.args.size(); ++index) {
    // Counted from 1, so a NUL in args[0] is reported as argument 1.
    if (holds_nul(launch_spec.args[index]))
      return Error(fmt::format("argument {} holds a NUL byte", index + 1));
  }

  // Built before the program lookup, because the overlay may change the PATH that the lookup
  // searches.
  auto environment = child_environment(inherited_environment(), launch_spec.env);
  if (!environment) return std::move(environment).error();
  launch.environment = std::move(environment).value();

  auto executable =
      find_program(launch_spec.program, environment_value(launch.environment, "PATH"), working_folder);
  if (!executable) return std::move(executable).error();
  launch.executable = std::move(executable).value();

  launch.arguments.reserve(launch_spec.args.size() + 1);
  launch.arguments.push_back(launch_spec.program);
  launch.arguments.insert(launch.arguments.end(), launch_spec.args.begin(), launch_spec.args.end());
  return launch;
}

Error describe_child_start_failure(const ChildStartFailure& failure, const ChildLaunch& launch) {
  Error cause = system_error(failure.error_number);
  switch (failure.step) {
    case ChildStartStep::new_session:
      return cause.context("cannot start a new session");
    case ChildStartStep::controlling_terminal:
      return cause.context("cannot make the pty the controlling terminal");
    case ChildStartStep::standard_streams:
      return cause.context("cannot attach the pty to the standard streams");
    case ChildStartStep::working_folder:
      return cause.context(fmt::format("cannot enter working folder {}", launch.working_folder));
    case ChildStartStep::execute:
      return cause.context(fmt::format("cannot execute {}", launch.executable));
  }
  // Reached when the step is none of the known values, which is possible because it arrives as raw
  // bytes.
  return cause.context("the child failed to start");
}

void become_child(const ChildLaunch& launch, char* const argv[], char* const envp[], int pty_slave,
                  int report_fd) {
  // Must come before the ioctl: only a session leader without a controlling terminal can acquire
  // one, and setsid makes the child exactly that.
  if (::setsid() < 0) report_and_exit(report_fd, ChildStartStep::new_session);
  if (::ioctl(pty_slave, TIOCSCTTY, 0) != 0) report_and_exit(report_fd, ChildStartStep::controlling_terminal);
  // The copies lack close-on-exec and so stay open in the program. If pty_slave were itself one of
  // 0 to 2, dup2 onto itself would leave its flag set and exec would close that stream.
  for (int stream = 0; stream <= 2; ++stream) {
    if (::dup2(pty_slave, stream) < 0) report_and_exit(report_fd, ChildStartStep::standard_streams);
  }
  // Descriptors that other threads opened without close-on-exec (sockets,
  // files) must not live on in the agent. Kernels before 5.11 refuse the flag;
  // the pty and report descriptors are close-on-exec either way.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  if (::chdir(launch.working_folder.c_str()) != 0) report_and_exit(report_fd, ChildStartStep::working_folder);
  reset_signals();
  restore_child_descriptor_limit();
  ::execve(launch.executable.c_str(), argv, envp);
  // execve returns only when it fails, so no test is needed.
  report_and_exit(report_fd, ChildStartStep::execute);
}

}  // namespace brovanthe::platform
