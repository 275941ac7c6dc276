#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>

#include "base/result.h"
#include "platform/launch.h"
#include "platform/pty_job_control.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

// How a child ended: its exit code, or the signal that ended it. Both are
// empty when something else in this process reaped the child first.
struct ChildExit {
  std::optional<int> exit_code;
  std::optional<int> signal;

  bool operator==(const ChildExit&) const = default;
};

// A child process on a pty, leading a session and process group of its own.
//
// Not thread-safe: its owner serialises the calls. The child is signalled only
// while it is not yet reaped, when its pid (and so its process group id)
// cannot belong to anyone else; once reaped neither it nor any process group
// (its own, its terminal's foreground group) is signalled again, since the
// system may have given those ids to other processes by then. This relies on
// the rest of the process leaving the reaping of this child to this object:
// no SIGCHLD set to SIG_IGN, no waitpid(-1).
class ChildProcess {
 public:
  // Starts `launch_spec` in `working_folder` with `pty_slave` as its controlling
  // terminal and standard streams, and closes `pty_slave` here. Returns only
  // once the program runs; when it cannot (program not found, not executable,
  // folder not entered) the error says why and no child is left behind.
  static Result<ChildProcess> spawn(const LaunchSpec& launch_spec,
                                    const std::filesystem::path& working_folder, UniqueFd pty_slave);

  // A child that is still unreaped is killed and reaped, so none is left behind
  // when a later step of its owner's set-up fails.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The child's end when it has ended (reaping it), none while it runs.
  Result<std::optional<ChildExit>> try_wait();
  // Waits until the child has ended or `deadline` has passed, without reaping
  // it, so that its process group id stays its own; true once it has ended.
  Result<bool> wait_for_end(std::chrono::steady_clock::time_point deadline);
  // Hangs up as closing its terminal does: SIGHUP to the terminal's
  // foreground process group when `terminal` shows it in the child's session,
  // and to the child. A reaped child is not signalled, and that is a success.
  Result<void> hang_up(const PtyJobControl& terminal);
  // Kills the child's whole process group, hangs up the rest of its session
  // (jobs the shell did not pass a hang-up on to, as when a terminal goes
  // away), and reaps the child. A child that has already been reaped is not
  // signalled again, and that is a success.
  Result<void> kill_and_reap();
  // kill_and_reap() for many children, their sessions hung up in one pass
  // over the system's processes. Each child is tried; the first failure is returned.
  static Result<void> kill_and_reap_all(std::span<ChildProcess* const> children);

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}

  bool reaped() const { return pid_ < 0 || exit_.has_value(); }
  Result<void> reap(int wait_options);
  void release();

  pid_t pid_ = -1;
  std::optional<ChildExit> exit_;
};

}  // namespace brovanthe::platform
