#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/result.h"
#include "platform/program_stop.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

// The program's one watcher of SIGINT and SIGTERM. From its start they no longer end the process:
// the first requests the program's stop at once, from a thread of its own, so that work under way
// on any thread gives up without waiting for the thread that ends the program; each later one runs
// the repeat handler on that thread, since the thread that ends the program may be held up.
class TerminationStop {
 public:
  // Catches the signals (for the rest of the process's life) and starts watching; `stop`
  // outlives the result. Call from the main thread.
  static Result<std::unique_ptr<TerminationStop>> start(ProgramStop& stop);
  // Ends the watching thread and waits for it; the signals stay caught.
  ~TerminationStop();
  TerminationStop(const TerminationStop&) = delete;
  TerminationStop& operator=(const TerminationStop&) = delete;

  // From now on every signal after the first runs `handler`. A repeat before there is one changes
  // nothing: the stop is requested already.
  void on_repeated_signal(std::function<void()> handler);

 private:
  TerminationStop(UniqueFd wake_output, UniqueFd wake_input, ProgramStop& stop);
  void watch(UniqueFd wake_output, ProgramStop& stop);
  void handle_repeat();

  std::mutex mutex_;
  std::function<void()> repeat_handler_;
  UniqueFd wake_input_;
  std::thread watcher_;
};

}  // namespace brovanthe::platform
