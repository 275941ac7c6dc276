/*
 * Raises a stop flag once, waking the threads blocked in wait and calling a registered callback,
 * all under one mutex.
 */
#include "platform/program_stop.h"

#include <utility>

namespace brovanthe::platform {

void ProgramStop::request() {
  std::lock_guard lock(mutex_);
  if (flag_.raised()) return;
  flag_.raise();
  requested_.notify_all();
  if (wake_) wake_();
}

void ProgramStop::wait() {
  std::unique_lock lock(mutex_);
  requested_.wait(lock, [this] { return flag_.raised(); });
}

void ProgramStop::on_request(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
  // A request made before the callback was registered would otherwise never reach it.
  if (wake_ && flag_.raised()) wake_();
}

}  // namespace brovanthe::platform
