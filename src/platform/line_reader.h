#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/unique_fd.h"

namespace brovanthe::platform {

// Reads a text file line by line through an 8 KiB buffer, without "\n" or
// "\r\n". Reading ends for good at the end of the file, at a read error and at
// the first line that is not valid UTF-8: a file is read only while it is
// text. The first read takes only 2 KiB: most callers want a line or two of
// the top and close the file.
class LineReader {
 public:
  // None when the file cannot be opened or is no regular file (a FIFO in its
  // place would block the reader for good).
  static std::optional<LineReader> open(const std::filesystem::path& path);
  explicit LineReader(UniqueFd fd) : fd_(std::move(fd)) {}

  std::optional<std::string> next_line();

 private:
  enum class Refill { Filled, EndOfFile, Failed };
  Refill refill();

  UniqueFd fd_;
  std::array<char, 8192> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool read_any_yet_ = false;
  bool finished_ = false;
};

}  // namespace brovanthe::platform
