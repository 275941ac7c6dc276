#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace brovanthe {

// A value sent at most once from one thread to another; later sends are
// ignored. The receiver either blocks in wait() or installs a callback.
template <typename T>
class OneShot {
 public:
  void send(T value) {
    std::lock_guard lock(mutex_);
    if (value_) return;
    value_ = std::move(value);
    changed_.notify_all();
    if (on_sent_) on_sent_(*value_);
  }

  T wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return value_.has_value(); });
    return *value_;
  }

  // Runs `callback` with the value once it is sent (at once when it already
  // was). It runs under the channel's lock, so it must only hand work on.
  void on_sent(std::function<void(const T&)> callback) {
    std::lock_guard lock(mutex_);
    if (value_) {
      callback(*value_);
      return;
    }
    on_sent_ = std::move(callback);
  }

  // After this returns the callback is never run again.
  void forget_callback() {
    std::lock_guard lock(mutex_);
    on_sent_ = nullptr;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> value_;
  std::function<void(const T&)> on_sent_;
};

}  // namespace brovanthe
