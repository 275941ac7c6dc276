#pragma once

#include <string_view>

#include "platform/unique_fd.h"
#include "shared/base/result.h"

namespace brovanthe::platform {

// The input side of a pty: what is written here, the child reads.
class PtyWriter {
 public:
  explicit PtyWriter(UniqueFd master) : master_(std::move(master)) {}

  // Writes every byte unchanged, blocking while the child does not read.
  // Once the child side is closed the kernel either refuses the bytes (EIO)
  // or drops them; either way no signal is raised.
  Result<void> write_all(std::string_view bytes);
  // Bytes reach the pty in write_all already; nothing is buffered here.
  Result<void> flush() { return Ok{}; }

 private:
  UniqueFd master_;
};

}  // namespace brovanthe::platform
