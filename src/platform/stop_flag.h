#pragma once

#include <atomic>

namespace brovanthe::platform {

// A request to stop, raised once by any thread and seen by all: long work (a call to an outside
// service, an archive's entries) looks at it between steps and gives up early. The program's own
// is ProgramStop's, handed to whoever can be stopped.
class StopFlag {
 public:
  void raise() { raised_.store(true, std::memory_order_release); }
  bool raised() const { return raised_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> raised_{false};
};

}  // namespace brovanthe::platform
