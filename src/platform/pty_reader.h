#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "base/result.h"
#include "platform/pty_job_control.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

// Ends a PtyReader's reads from another thread. A process that left the
// child's process group (a background job, a daemon) may keep the pty's child
// side open for good, so the end of output alone cannot stop the reader.
class PtyReadStop {
 public:
  explicit PtyReadStop(UniqueFd event) : event_(std::move(event)) {}
  void raise() const;

 private:
  UniqueFd event_;
};

// The output side of a pty, for one reader thread. It owns its own descriptor,
// so it may wait in read() while other threads write, resize or close the pty.
// The descriptor is non-blocking (Pty::clone_reader makes it so): read() waits
// in poll, never in the read itself.
class PtyReader {
 public:
  // `stop` is the eventfd that stop_handle() signals.
  PtyReader(UniqueFd master, UniqueFd stop) : master_(std::move(master)), stop_(std::move(stop)) {}

  // Blocks until output is there and copies up to buffer.size() bytes of it.
  // 0 means the output has ended: the child side of the pty is closed (Linux
  // reports that as EIO, which is not a failure here) or a stop was raised.
  Result<std::size_t> read(std::span<char> buffer);
  // The same without blocking: nothing when no output is waiting. Output
  // already waiting is read without a poll, so a reader draining a stream of
  // output makes one system call a chunk; a stop raised meanwhile shows once
  // the output pauses, or at the next read().
  Result<std::optional<std::size_t>> read_waiting(std::span<char> buffer);

  Result<PtyReadStop> stop_handle() const;
  // Who has the terminal now, asked without reading (Pty::job_control).
  Result<PtyJobControl> job_control() const { return pty_job_control(master_.get()); }

 private:
  // One wait of up to `timeout_ms` (−1: no limit) and one read; nothing when
  // the wait ended without output or the read was interrupted.
  Result<std::optional<std::size_t>> read_once(std::span<char> buffer, int timeout_ms);
  Result<std::optional<std::size_t>> read_now(std::span<char> buffer);

  UniqueFd master_;
  UniqueFd stop_;
};

}  // namespace brovanthe::platform
