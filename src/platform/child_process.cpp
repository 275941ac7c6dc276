#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/child_launch.h"
#include "platform/session_hang_up.h"

namespace brovanthe::platform {
namespace {

std::vector<char*> c_pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child turns the pty slave into descriptors 0 to 2, so neither it nor
// the report pipe may sit there (as they can when this process closed stdin).
Result<UniqueFd> above_standard_streams(UniqueFd fd) {
  if (fd.get() > 2) return fd;
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved.valid()) return system_error(errno);
  return moved;
}

struct ReportPipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Result<ReportPipe> open_report_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return system_error(errno);
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  auto high_read = above_standard_streams(std::move(read_end));
  if (!high_read) return std::move(high_read).error();
  auto high_write = above_standard_streams(std::move(write_end));
  if (!high_write) return std::move(high_write).error();
  return ReportPipe{std::move(high_read).value(), std::move(high_write).value()};
}

// What the child wrote before exiting: nothing once execve succeeded, since
// the pipe closes on exec.
Result<std::optional<ChildStartFailure>> read_start_report(int fd) {
  ChildStartFailure failure{};
  char* bytes = reinterpret_cast<char*>(&failure);
  std::size_t received = 0;
  while (received < sizeof failure) {
    ssize_t count = ::read(fd, bytes + received, sizeof failure - received);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_error(errno);
    if (count == 0) break;
    received += static_cast<std::size_t>(count);
  }
  if (received == 0) return std::optional<ChildStartFailure>();
  if (received < sizeof failure) return Error("the child failed to start and its report was cut short");
  return std::optional<ChildStartFailure>(failure);
}

// Blocks every signal around fork(), so that no handler of this process runs
// in the child before the child has reset them.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
  }
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_{};
};

ChildExit exit_from_status(int status) {
  if (WIFEXITED(status)) return ChildExit{WEXITSTATUS(status), std::nullopt};
  if (WIFSIGNALED(status)) return ChildExit{std::nullopt, WTERMSIG(status)};
  return ChildExit{};
}

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const LaunchSpec& launch_spec,
                                         const std::filesystem::path& working_folder, UniqueFd pty_slave) {
  if (!pty_slave.valid()) return Error("no pty slave to start the child on");
  auto launch = prepare_child_launch(launch_spec, working_folder);
  if (!launch) return std::move(launch).error();
  std::vector<char*> argv = c_pointers(launch->arguments);
  std::vector<char*> envp = c_pointers(launch->environment);

  auto slave = above_standard_streams(std::move(pty_slave));
  if (!slave) return std::move(slave).error().context("cannot prepare the pty slave");
  auto report = open_report_pipe();
  if (!report) return std::move(report).error().context("cannot open the child's report pipe");

  pid_t pid;
  int fork_error;
  {
    SignalsBlocked blocked;
    pid = ::fork();
    fork_error = errno;
    if (pid == 0) become_child(*launch, argv.data(), envp.data(), slave->get(), report->write_end.get());
  }
  if (pid < 0) return system_error(fork_error).context("cannot fork");

  ChildProcess child(pid);
  report->write_end.reset();
  slave->reset();
  auto failure = read_start_report(report->read_end.get());
  if (!failure) return std::move(failure).error();
  if (*failure) {
    // The child reports just before it exits, so this wait is short.
    if (auto reaped = child.reap(0); !reaped) return std::move(reaped).error();
    return describe_child_start_failure(**failure, *launch);
  }
  return child;
}

ChildProcess::~ChildProcess() { release(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exit_(std::move(other.exit_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    exit_ = std::move(other.exit_);
  }
  return *this;
}

Result<std::optional<ChildExit>> ChildProcess::try_wait() {
  if (!reaped()) {
    if (auto checked = reap(WNOHANG); !checked) return std::move(checked).error();
  }
  return exit_;
}

Result<bool> ChildProcess::wait_for_end(std::chrono::steady_clock::time_point deadline) {
  if (reaped()) return true;
  // Unreaped, the pid is still this child's, so the pidfd is too. (Called
  // by number: this glibc's declaration lacks C linkage in C++.)
  UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  if (!process.valid()) return system_error(errno);
  while (true) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ended{process.get(), POLLIN, 0};
    const int count = ::poll(&ended, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (count >= 0) return count > 0;
    if (errno != EINTR) return system_error(errno);
  }
}

Result<void> ChildProcess::hang_up(const PtyJobControl& terminal) {
  if (reaped()) return Ok{};
  // Unreaped, the child's pid is still its session's id: a terminal in that
  // session names one of the groups of the child's own programs.
  const bool foreground_is_ours = terminal.session == pid_ && terminal.foreground_group > 0;
  if (foreground_is_ours && ::kill(-terminal.foreground_group, SIGHUP) != 0 && errno != ESRCH) {
    return system_error(errno);
  }
  if (foreground_is_ours && terminal.foreground_group == pid_) return Ok{};
  if (::kill(pid_, SIGHUP) != 0) return system_error(errno);
  return Ok{};
}

Result<void> ChildProcess::kill_and_reap() {
  ChildProcess* const self = this;
  return kill_and_reap_all(std::span(&self, 1));
}

Result<void> ChildProcess::kill_and_reap_all(std::span<ChildProcess* const> children) {
  Result<void> outcome = Ok{};
  // Sessions are hung up only for children killed here and not yet reaped:
  // unreaped, a child keeps its pid, and so its session's id, its own.
  std::vector<pid_t> sessions;
  sessions.reserve(children.size());
  for (ChildProcess* child : children) {
    if (child->reaped()) continue;
    // The group holds whatever the child started without leaving it. ESRCH only
    // means nothing is left to kill; the child still waits to be reaped.
    if (::kill(-child->pid_, SIGKILL) != 0 && errno != ESRCH) {
      if (outcome) outcome = system_error(errno);
      continue;
    }
    sessions.push_back(child->pid_);
  }
  hang_up_sessions(sessions);
  for (ChildProcess* child : children) {
    if (child->reaped() || std::find(sessions.begin(), sessions.end(), child->pid_) == sessions.end())
      continue;
    if (auto reaped = child->reap(0); !reaped && outcome) outcome = std::move(reaped);
  }
  return outcome;
}

Result<void> ChildProcess::reap(int wait_options) {
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid_, &status, wait_options);
  } while (waited < 0 && errno == EINTR);
  if (waited == pid_) {
    exit_ = exit_from_status(status);
  } else if (waited < 0 && errno == ECHILD) {
    exit_ = ChildExit{};  // reaped elsewhere: gone, its status lost
  } else if (waited < 0) {
    return system_error(errno);
  }
  return Ok{};
}

void ChildProcess::release() {
  if (reaped()) return;
  if (auto killed = kill_and_reap(); !killed) {
    logger_for(log_targets::kPlatform)
        ->warn("child process {} left running: {}", pid_, killed.error().chain());
  }
}

}  // namespace brovanthe::platform
