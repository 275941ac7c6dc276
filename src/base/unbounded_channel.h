#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brovanthe {

namespace channel_detail {

template <typename T>
struct Shared {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<T> queue;
  bool sender_closed = false;
  bool receiver_closed = false;
};

}  // namespace channel_detail

// The sending end of a first-in-first-out channel between two threads.
// Sending never waits. Releasing the sender closes the channel for the
// receiver once it has taken what was sent.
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
    {
      std::lock_guard guard(shared_->lock);
      if (shared_->receiver_closed) return false;
      shared_->queue.push_back(std::move(value));
    }
    shared_->ready.notify_one();
    return true;
  }

 private:
  void close() {
    if (!shared_) return;
    {
      std::lock_guard guard(shared_->lock);
      shared_->sender_closed = true;
    }
    shared_->ready.notify_all();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
class ChannelReceiver {
 public:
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
    std::unique_lock guard(shared_->lock);
    shared_->ready.wait(guard, [&] { return !shared_->queue.empty() || shared_->sender_closed; });
    return take(guard);
  }

  // The next value if one is waiting; never waits.
  std::optional<T> try_receive() {
    std::unique_lock guard(shared_->lock);
    return take(guard);
  }

 private:
  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (shared_->queue.empty()) return std::nullopt;
    T value = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    return value;
  }

  void close() {
    if (!shared_) return;
    std::lock_guard guard(shared_->lock);
    shared_->receiver_closed = true;
    shared_->queue.clear();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_unbounded_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {ChannelSender<T>(shared), ChannelReceiver<T>(shared)};
}

}  // namespace brovanthe
