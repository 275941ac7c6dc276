#pragma once

#include "base/result.h"

namespace brovanthe::platform {

// Sole owner of a file descriptor; closes it when destroyed or replaced.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  bool valid() const { return fd_ >= 0; }
  // A second, close-on-exec descriptor of the same open file.
  Result<UniqueFd> duplicate() const;
  int get() const { return fd_; }
  // Gives up ownership without closing.
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

}  // namespace brovanthe::platform
