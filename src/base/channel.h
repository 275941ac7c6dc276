#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brovanthe {

// How a bounded channel keeps its queue short when the receiver falls behind; the sender never waits.
// Both functions run under the channel's lock and must not block.
template <typename T>
struct ChannelBound {
  // More values than this are queued only when none of those queued is expendable.
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  // A queued value that the one being sent makes redundant: it is taken out.
  std::function<bool(const T& queued, const T& sent)> supersedes;
  // A value that may be dropped, oldest first, to make room.
  std::function<bool(const T& value)> expendable;
};

namespace channel_detail {

template <typename T>
struct Shared {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<T> queue;
  ChannelBound<T> bound;
  bool sender_closed = false;
  bool receiver_closed = false;
  // Called, under the lock, after each value and the sender's end: wakes an event loop.
  std::function<void()> waker;

  void notify() {
    ready.notify_all();
    if (waker) waker();
  }

  // The lock is held.
  void push(T value) {
    if (bound.supersedes) {
      std::erase_if(queue, [&](const T& queued) { return bound.supersedes(queued, value); });
    }
    if (queue.size() >= bound.capacity && bound.expendable) {
      const auto oldest = std::find_if(queue.begin(), queue.end(), bound.expendable);
      if (oldest != queue.end()) {
        queue.erase(oldest);
      } else if (bound.expendable(value)) {
        return;
      }
    }
    queue.push_back(std::move(value));
  }
};

}  // namespace channel_detail

// The sending end of a first-in-first-out channel between two threads.
// Sending never waits. Releasing the sender closes the channel for the
// receiver once it has taken what was sent. A bounded channel may take a
// queued value out or drop one as its ChannelBound says.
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

  // False, and the value dropped, when the receiver has been released.
  bool send(T value) {
    std::lock_guard guard(shared_->lock);
    if (shared_->receiver_closed) return false;
    shared_->push(std::move(value));
    shared_->notify();
    return true;
  }

 private:
  void close() {
    if (!shared_) return;
    std::lock_guard guard(shared_->lock);
    shared_->sender_closed = true;
    shared_->notify();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
class ChannelReceiver {
 public:
  // What a receive left behind: a value, nothing yet, or the end (sender gone, nothing left).
  enum class State { value, empty, closed };

  explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    close();
    shared_ = std::move(other.shared_);
    return *this;
  }
  ~ChannelReceiver() { close(); }

  // Waits for the next value; none once the sender is released and nothing is left.
  std::optional<T> receive() {
    State state;
    return receive(state);
  }
  std::optional<T> receive(State& state) {
    std::unique_lock guard(shared_->lock);
    shared_->ready.wait(guard, [&] { return !shared_->queue.empty() || shared_->sender_closed; });
    return take(state);
  }

  // The next value if one is waiting; never waits.
  std::optional<T> try_receive() {
    State state;
    return try_receive(state);
  }
  std::optional<T> try_receive(State& state) {
    std::lock_guard guard(shared_->lock);
    return take(state);
  }

  // receive(), waiting at most until `deadline`; `state` tells a value, a time-out (`empty`) or the end.
  template <typename Clock, typename Duration>
  std::optional<T> receive_until(std::chrono::time_point<Clock, Duration> deadline, State& state) {
    std::unique_lock guard(shared_->lock);
    shared_->ready.wait_until(guard, deadline,
                              [&] { return !shared_->queue.empty() || shared_->sender_closed; });
    return take(state);
  }

  // A value is waiting, or the sender is gone.
  bool ready() const {
    std::lock_guard guard(shared_->lock);
    return !shared_->queue.empty() || shared_->sender_closed;
  }

  // Called after each value sent and when the sender goes; must not block (it runs under the lock).
  void set_waker(std::function<void()> waker) {
    std::lock_guard guard(shared_->lock);
    shared_->waker = std::move(waker);
  }

 private:
  // The lock is held.
  std::optional<T> take(State& state) {
    if (shared_->queue.empty()) {
      state = shared_->sender_closed ? State::closed : State::empty;
      return std::nullopt;
    }
    state = State::value;
    T value = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    return value;
  }

  void close() {
    if (!shared_) return;
    std::lock_guard guard(shared_->lock);
    shared_->receiver_closed = true;
    shared_->waker = nullptr;
    shared_->queue.clear();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_bounded_channel(ChannelBound<T> bound) {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  shared->bound = std::move(bound);
  return {ChannelSender<T>(shared), ChannelReceiver<T>(shared)};
}

template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_unbounded_channel() {
  return make_bounded_channel<T>({});
}

}  // namespace brovanthe
