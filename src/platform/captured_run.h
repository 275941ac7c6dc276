#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/launch.h"

namespace brovanthe::platform {

// How a program run without a terminal ended, with everything it wrote.
struct CapturedRun {
  // The exit code, or none when a signal ended it.
  std::optional<int> exit_code;
  std::string standard_output;
  std::string standard_error;
};

// Runs `launch` (the program looked up on PATH, the environment overlaid on
// this process's own) in a process group of its own, with standard input
// empty and both outputs read as they come, so a program that fills one
// while the other is read cannot stall. Waits for it to end. When it runs
// past `time_limit`, its whole process group is killed and the run fails
// with "timed out after {} s". Fails too when it cannot be started.
Result<CapturedRun> run_and_capture(const LaunchSpec& launch, std::chrono::milliseconds time_limit);

}  // namespace brovanthe::platform
