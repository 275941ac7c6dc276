#pragma once

#include <cstddef>
#include <span>

#include "platform/unique_fd.h"
#include "shared/base/result.h"

namespace brovanthe::platform {

// The output side of a pty, for one reader thread. It owns its own descriptor,
// so it may block in read() while other threads write, resize or close the pty.
class PtyReader {
 public:
  explicit PtyReader(UniqueFd master) : master_(std::move(master)) {}

  // Blocks until output is there and copies up to buffer.size() bytes of it.
  // 0 means the output has ended: the child side of the pty is closed (Linux
  // reports that as EIO, which is not a failure here).
  Result<std::size_t> read(std::span<char> buffer);

  // True when a read would return at once: output is waiting, or it has ended.
  bool has_pending_output() const;

 private:
  UniqueFd master_;
};

}  // namespace brovanthe::platform
