#pragma once

#include <memory>
#include <thread>

#include "base/result.h"
#include "platform/stop_flag.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

// While it lives, a caught SIGINT or SIGTERM raises a stop flag at once, from a thread of its own,
// and is left for wait_for_termination_signal (or an event loop watching
// termination_signal_descriptor) to take: work under way on any thread, a call to an outside
// service among it, gives up without waiting until the thread that takes the signal gets to it.
class TerminationStop {
 public:
  // After catch_termination_signals; `flag` outlives the result.
  static Result<std::unique_ptr<TerminationStop>> start(StopFlag& flag);
  // Ends the watching thread and waits for it.
  ~TerminationStop();
  TerminationStop(const TerminationStop&) = delete;
  TerminationStop& operator=(const TerminationStop&) = delete;

 private:
  TerminationStop(UniqueFd wake_output, UniqueFd wake_input, StopFlag& flag);

  UniqueFd wake_input_;
  std::thread watcher_;
};

}  // namespace brovanthe::platform
