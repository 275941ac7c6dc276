#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace brovanthe {

// Tells listeners that something changed, without saying what: they look for
// themselves. Rung on the changing thread; each listener is called there,
// under the bell's lock, so that no call is under way once its Listening is
// dropped: it must only note the change and return (post it to its own
// thread), and never listen or stop listening itself. Safe on any thread.
class ChangeBell {
 public:
  using Listener = std::function<void()>;

  // Stops the listening when dropped, waiting for a call under way.
  class Listening {
   public:
    Listening() = default;
    Listening(std::weak_ptr<ChangeBell> bell, std::uint64_t token) : bell_(std::move(bell)), token_(token) {}
    Listening(Listening&& other) noexcept : bell_(std::move(other.bell_)), token_(other.token_) {}
    Listening& operator=(Listening&& other) noexcept {
      stop();
      bell_ = std::move(other.bell_);
      token_ = other.token_;
      return *this;
    }
    ~Listening() { stop(); }

   private:
    void stop();

    std::weak_ptr<ChangeBell> bell_;
    std::uint64_t token_ = 0;
  };

  // `bell` must be held by a shared_ptr: a listening may outlive it.
  static Listening listen(const std::shared_ptr<ChangeBell>& bell, Listener listener);
  void ring() const;

 private:
  mutable std::mutex lock_;
  std::uint64_t next_token_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
};

}  // namespace brovanthe
