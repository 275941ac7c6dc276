#pragma once

#include <chrono>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/stop_flag.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

// The input side of a pty: what is written here, the child reads.
class PtyWriter {
 public:
  // A child that reads none of its input for this long fails the write, so a
  // paste into a program that never reads cannot hold the caller's thread.
  static constexpr std::chrono::milliseconds kStallLimit{10'000};
  // How often a stalled write looks at its stop flags.
  static constexpr std::chrono::milliseconds kStopCheckPeriod{50};

  explicit PtyWriter(UniqueFd master, std::chrono::milliseconds stall_limit = kStallLimit)
      : master_(std::move(master)), stall_limit_(stall_limit) {}

  // Writes every byte unchanged, waiting while the child does not read (up to
  // the stall limit without progress; the bytes written by then stay written).
  // A raised flag of `stops` ends the wait within kStopCheckPeriod and the rest
  // is abandoned: input for a program that is being ended is nobody's data to keep.
  // Once the child side is closed the kernel either refuses the bytes (EIO),
  // drops them, or (with its queue full) the write fails at once; either way
  // no signal is raised.
  Result<void> write_all(std::string_view bytes, std::span<const StopFlag* const> stops = {}) {
    return write_all(bytes, stall_limit_, stops);
  }
  // The same with a stall limit of its own, for bytes not worth waiting long for.
  Result<void> write_all(std::string_view bytes, std::chrono::milliseconds stall_limit,
                         std::span<const StopFlag* const> stops = {});

 private:
  Result<void> wait_until_writable(std::chrono::milliseconds stall_limit,
                                   std::span<const StopFlag* const> stops) const;

  UniqueFd master_;
  std::chrono::milliseconds stall_limit_;
};

}  // namespace brovanthe::platform
