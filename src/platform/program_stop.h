#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/stop_flag.h"

namespace brovanthe::platform {

// The program's one request to stop and its owner. It is requested by the first SIGINT or SIGTERM
// (TerminationStop) or by the program itself (the window's close); its flag is handed to every part
// that can be stopped, so that long work gives up; and whoever waits to end the program is woken.
// Thread-safe.
class ProgramStop {
 public:
  ProgramStop() = default;
  ProgramStop(const ProgramStop&) = delete;
  ProgramStop& operator=(const ProgramStop&) = delete;

  // Raised once the stop is requested.
  const StopFlag& flag() const { return flag_; }
  // Raises the flag, then wakes wait() and the wake given to on_request. Only the first request
  // does anything.
  void request();
  // Returns once the stop is requested.
  void wait();
  // `wake` runs once the stop is requested, on the requesting thread, or here and now when it has
  // been already: a main loop that starts after the request still learns of it. It runs under this
  // object's lock, so it must not call back into it, and once an empty function has replaced it
  // (as its owner does before it goes) it runs no more.
  void on_request(std::function<void()> wake);

 private:
  StopFlag flag_;
  std::mutex mutex_;
  std::condition_variable requested_;
  std::function<void()> wake_;
};

}  // namespace brovanthe::platform
