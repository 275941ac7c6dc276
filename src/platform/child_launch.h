#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/launch.h"

namespace brovanthe::platform {

// Everything a forked child needs to become `launch_spec`, worked out before the
// fork: after it, the child may only make async-signal-safe calls.
struct ChildLaunch {
  std::string executable;                // the program as found on the child's PATH
  std::vector<std::string> arguments;    // the program as given, then launch_spec.args
  std::vector<std::string> environment;  // "NAME=value" entries
  std::string working_folder;
};

Result<ChildLaunch> prepare_child_launch(const LaunchSpec& launch_spec,
                                         const std::filesystem::path& working_folder);

// The step of the child's start that failed, as the child reports it to the parent.
enum class ChildStartStep : int {
  new_session,
  controlling_terminal,
  standard_streams,
  working_folder,
  execute
};

struct ChildStartFailure {
  ChildStartStep step;
  int error_number;
};

// What the parent tells the caller about a failure that the child reported.
Error describe_child_start_failure(const ChildStartFailure& failure, const ChildLaunch& launch);

// Runs in the forked child: makes `pty_slave` its controlling terminal and its
// standard streams, enters the working folder, resets signal handling and
// executes the program. On failure it writes a ChildStartFailure to
// `report_fd` and exits. Both descriptors must be above 2 and close-on-exec;
// `argv` and `envp` point into `launch`.
[[noreturn]] void become_child(const ChildLaunch& launch, char* const argv[], char* const envp[],
                               int pty_slave, int report_fd);

}  // namespace brovanthe::platform
