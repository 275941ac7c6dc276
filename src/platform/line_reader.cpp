/*
 * Splits a file into lines by scanning a buffer for newlines and refilling it once it is used up.
 * The bytes between begin_ and end_ are read but not yet handed out, so they carry over from one
 * next_line call to the next. finished_ is set at the first stop and makes later calls return none
 * without reading again.
 */
#include "platform/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/utf8_text.h"
#include "platform/open_for_reading.h"

namespace brovanthe::platform {
namespace {

constexpr std::size_t kFirstReadSize = 2048;

}  // namespace

std::optional<LineReader> LineReader::open(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return std::nullopt;
  return LineReader(std::move(file->fd));
}

// Called only when begin_ has caught up with end_, so overwriting the buffer loses no unread
// bytes.
LineReader::Refill LineReader::refill() {
  auto size = read_any_yet_ ? buffer_.size() : kFirstReadSize;
  read_any_yet_ = true;
  ssize_t count;
  do {
    count = ::read(fd_.get(), buffer_.data(), size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return Refill::Failed;
  if (count == 0) return Refill::EndOfFile;
  begin_ = 0;
  end_ = static_cast<std::size_t>(count);
  return Refill::Filled;
}

std::optional<std::string> LineReader::next_line() {
  if (finished_) return std::nullopt;
  std::string line;
  bool got_bytes = false;
  bool ended_by_newline = false;
  while (true) {
    if (begin_ == end_) {
      auto refilled = refill();
      if (refilled != Refill::Filled) {
        finished_ = true;
        // A last line without "\n" counts; one cut short by a read error does not.
        if (refilled == Refill::Failed || !got_bytes) return std::nullopt;
        break;
      }
    }
    got_bytes = true;
    const char* start = buffer_.data() + begin_;
    auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    if (newline == nullptr) {
      line.append(start, end_ - begin_);
      begin_ = end_;
      continue;
    }
    line.append(start, static_cast<std::size_t>(newline - start));
    begin_ += static_cast<std::size_t>(newline - start) + 1;
    ended_by_newline = true;
    break;
  }
  // The check is on the joined line, not on the buffer, so a "\r\n" split between two reads is
  // still removed. A "\r" that ends the file without "\n" stays.
  if (ended_by_newline && !line.empty() && line.back() == '\r') line.pop_back();
  if (!is_valid_utf8(line)) {
    finished_ = true;
    return std::nullopt;
  }
  return line;
}

}  // namespace brovanthe::platform
