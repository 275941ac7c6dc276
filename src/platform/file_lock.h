#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

// An exclusive advisory lock (flock) on a lock file, held until destroyed.
// Serialises the processes that agree to take it before touching a file;
// the lock file itself is created when missing and left in place. One that
// cannot be written (or a folder of that name) is opened to read: the lock
// needs no more. A symbolic link in its place is refused, never followed.
class FileLock {
 public:
  // Waits until the lock is free. Fails when the lock file cannot be opened.
  static Result<FileLock> acquire(const std::filesystem::path& lock_file);
  // Takes the lock only when it is free: none while another holds it. Fails
  // when the lock file cannot be opened.
  static Result<std::optional<FileLock>> try_acquire(const std::filesystem::path& lock_file);

 private:
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace brovanthe::platform
