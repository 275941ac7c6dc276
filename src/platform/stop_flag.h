#pragma once

#include <atomic>

namespace brovanthe::platform {

// A request to stop, raised once by any thread and seen by all: long work (a call to an outside
// service, an archive's entries) looks at it between steps and gives up early.
class StopFlag {
 public:
  void raise() { raised_.store(true, std::memory_order_release); }
  bool raised() const { return raised_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> raised_{false};
};

// Raised when the program begins to close: work that outlives the close would hold up the
// program's end, and service managers kill a program that takes too long to end.
StopFlag& program_stop_flag();

}  // namespace brovanthe::platform
