#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brovanthe {

// Output handed from the thread that reads a session's pty to the thread that
// feeds it to the emulator, so the two overlap: while the emulator takes one
// batch, the kernel keeps moving the child's output and the next batch
// gathers. Bounded: the reading side waits while a batch's worth is pending.
class OutputHandoff {
 public:
  explicit OutputHandoff(std::size_t limit) : limit_(limit) {}

  // Reading side. Appends `bytes`, waiting while `limit` bytes or more are
  // pending; false once the feeding side has closed (the bytes are dropped).
  bool put(std::string_view bytes);
  // Reading side: no more output will come.
  void end();

  // Feeding side. Moves every pending byte into `batch` (replacing it). When
  // none is pending it first waits for output: for good without a
  // `wait_limit`, else at most that long (zero: not at all). True while more
  // output may come; false once the output has ended and nothing is left.
  bool take(std::string& batch, std::optional<std::chrono::microseconds> wait_limit);
  // Feeding side: true when output is pending.
  bool pending() const;
  // Feeding side: it stops taking; a waiting put returns false.
  void close();

 private:
  const std::size_t limit_;
  mutable std::mutex lock_;
  std::condition_variable output_or_end_;
  std::condition_variable room_or_close_;
  std::string pending_;
  bool ended_ = false;
  bool closed_ = false;
  // Who waits, so a side notifies the other only when it sleeps.
  bool taker_waiting_ = false;
  bool putter_waiting_ = false;
};

}  // namespace brovanthe
