#pragma once

#include <functional>
#include <memory>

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

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs `work` on the main loop; callable from any thread. Work posted after the
// loop has ended never runs.
void post_to_main_loop(std::function<void()> work);

}  // namespace brovanthe::platform
