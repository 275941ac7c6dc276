#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brovanthe {

// An unbounded first-in-first-out channel between two threads, one sending end and one receiving
// end. Sending never blocks and is dropped without notice once the receiving end is gone; the
// receiving end learns that the sender is gone once every value sent before is taken.
template <typename T>
class ChannelSender;
template <typename T>
class ChannelReceiver;

namespace channel_detail {
template <typename T>
struct Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> values;
  bool sender_gone = false;
  bool receiver_gone = false;
  // Called, under the mutex, after each value or the sender's end: wakes an event loop.
  std::function<void()> waker;

  void notify() {
    ready.notify_all();
    if (waker) waker();
  }
};
}  // namespace channel_detail

template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {ChannelSender<T>(shared), ChannelReceiver<T>(shared)};
}

template <typename T>
class ChannelSender {
 public:
  explicit ChannelSender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  ChannelSender(ChannelSender&&) noexcept = default;
  ChannelSender& operator=(ChannelSender&& other) noexcept {
    close();
    shared_ = std::move(other.shared_);
    return *this;
  }
  ~ChannelSender() { close(); }

  void send(T value) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->receiver_gone) return;
    shared_->values.push_back(std::move(value));
    shared_->notify();
  }

 private:
  void close() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->sender_gone = true;
    shared_->notify();
  }
  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
class ChannelReceiver {
 public:
  enum class State { value, empty, closed };

  explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    close();
    shared_ = std::move(other.shared_);
    return *this;
  }
  ~ChannelReceiver() { close(); }

  // The next value, waiting for it; none (and `closed`) once the sender is gone and every value taken.
  std::optional<T> receive(State& state) {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait(lock, [this] { return !shared_->values.empty() || shared_->sender_gone; });
    return take_locked(state);
  }

  // The next value without waiting, and what is left: `empty` while the sender may still send.
  std::optional<T> try_receive(State& state) {
    std::lock_guard lock(shared_->mutex);
    return take_locked(state);
  }

  // receive(), waiting at most until `deadline`; `state` tells a value, a time-out (`empty`) or the end.
  template <typename Clock, typename Duration>
  std::optional<T> receive_until(std::chrono::time_point<Clock, Duration> deadline, State& state) {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait_until(lock, deadline,
                              [this] { return !shared_->values.empty() || shared_->sender_gone; });
    return take_locked(state);
  }

  // A value is waiting, or the sender is gone.
  bool ready() const {
    std::lock_guard lock(shared_->mutex);
    return !shared_->values.empty() || shared_->sender_gone;
  }

  // Called after each value sent and when the sender goes; must not block (it runs under the lock).
  void set_waker(std::function<void()> waker) {
    std::lock_guard lock(shared_->mutex);
    shared_->waker = std::move(waker);
  }

 private:
  std::optional<T> take_locked(State& state) {
    if (shared_->values.empty()) {
      state = shared_->sender_gone ? State::closed : State::empty;
      return std::nullopt;
    }
    state = State::value;
    T value = std::move(shared_->values.front());
    shared_->values.pop_front();
    return value;
  }
  void close() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->receiver_gone = true;
    shared_->waker = nullptr;
    shared_->values.clear();
  }
  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

}  // namespace brovanthe
