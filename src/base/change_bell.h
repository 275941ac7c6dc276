#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace brovanthe {

// Tells listeners that something changed, without saying what: they look for
// themselves. Rung on the changing thread; each listener is called there,
// outside the bell's lock, so that the ringing thread never holds a lock that
// a thread which listens or stops listening waits for. No call is under way
// once its Listening is dropped (the drop waits for it), so a listener must
// only note the change and return (post it to its own thread), and never
// listen or stop listening itself. Safe on any thread.
class ChangeBell {
 public:
  using Listener = std::function<void()>;

 private:
  struct Entry {
    explicit Entry(Listener listener) : listener(std::move(listener)) {}
    Listener listener;
    std::mutex calling;    // held while the listener is called
    bool stopped = false;  // under `calling`
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

 public:
  // Stops the listening when dropped, waiting for a call under way.
  class Listening {
   public:
    Listening() = default;
    Listening(std::weak_ptr<ChangeBell> bell, std::shared_ptr<Entry> entry)
        : bell_(std::move(bell)), entry_(std::move(entry)) {}
    Listening(Listening&& other) noexcept = default;
    Listening& operator=(Listening&& other) noexcept {
      stop();
      bell_ = std::move(other.bell_);
      entry_ = std::move(other.entry_);
      return *this;
    }
    ~Listening() { stop(); }

   private:
    void stop();

    std::weak_ptr<ChangeBell> bell_;
    std::shared_ptr<Entry> entry_;
  };

  // `bell` must be held by a shared_ptr: a listening may outlive it.
  static Listening listen(const std::shared_ptr<ChangeBell>& bell, Listener listener);
  void ring() const;

 private:
  // The listeners are replaced whole, never changed in place: a ring reads
  // the list it took under the lock after letting go of it.
  std::shared_ptr<const Entries> entries() const;
  void add(std::shared_ptr<Entry> entry);
  void remove(const std::shared_ptr<Entry>& entry);
  // Puts `next` in place of `current` unless another change came first.
  bool replace(const std::shared_ptr<const Entries>& current, std::shared_ptr<const Entries> next);

  mutable std::mutex lock_;  // guards entries_, the pointer only
  std::shared_ptr<const Entries> entries_ = std::make_shared<const Entries>();
};

}  // namespace brovanthe
