/*
 * Passes bytes between two threads through one pending string under one mutex. put appends to it
 * and take swaps it for the feeder's old buffer, each waking the other side if it sleeps. The end
 * and the closing stay set as flags, so a side that arrives later still sees them.
 */
#include "terminal_core/sessions/output_handoff.h"

#include <utility>

namespace brovanthe {

bool OutputHandoff::put(std::string_view bytes) {
  std::unique_lock lock(lock_);
  putter_waiting_ = true;
  // The size is checked before appending, so the limit can be passed: with a limit of 65536, 65535
  // pending bytes and 4096 more make 69631.
  room_or_close_.wait(lock, [&] { return closed_ || pending_.size() < limit_; });
  putter_waiting_ = false;
  if (closed_) return false;
  pending_.append(bytes);
  if (taker_waiting_) output_or_end_.notify_one();
  return true;
}

void OutputHandoff::end() {
  std::lock_guard lock(lock_);
  ended_ = true;
  output_or_end_.notify_one();
}

bool OutputHandoff::take(std::string& batch, std::optional<std::chrono::microseconds> wait_limit) {
  std::unique_lock lock(lock_);
  const auto output_or_end = [&] { return ended_ || !pending_.empty(); };
  taker_waiting_ = true;
  if (!wait_limit) {
    output_or_end_.wait(lock, output_or_end);
  } else if (wait_limit->count() > 0) {
    output_or_end_.wait_for(lock, *wait_limit, output_or_end);
  }
  taker_waiting_ = false;
  batch.clear();
  // The two buffers trade places, so neither is allocated again.
  std::swap(batch, pending_);
  if (putter_waiting_) room_or_close_.notify_one();
  // Bytes left over when the output ended still come with true; the next take, finding none,
  // returns false.
  return !(ended_ && batch.empty());
}

bool OutputHandoff::pending() const {
  std::lock_guard lock(lock_);
  return !pending_.empty();
}

void OutputHandoff::close() {
  std::lock_guard lock(lock_);
  closed_ = true;
  room_or_close_.notify_one();
}

}  // namespace brovanthe
