#pragma once

#include <functional>
#include <memory>

#include "base/result.h"

namespace brovanthe::platform {

// The window layer's main loop on the main thread.
class MainLoop {
 public:
  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs until quit(); returns the code given there.
  int run();
  void quit(int code);
  // SIGINT and SIGTERM call `handler` on the main loop in place of ending the
  // process, once for each; those caught before run() are handled as it starts.
  Result<void> on_termination_signals(std::function<void()> handler);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs `work` on the main loop; callable from any thread. Work posted after the
// loop has ended never runs.
void post_to_main_loop(std::function<void()> work);

}  // namespace brovanthe::platform
