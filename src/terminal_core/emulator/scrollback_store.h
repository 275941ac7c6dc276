#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "terminal_core/emulator/compact_line.h"

namespace brovanthe {

// The lines that scrolled off the top of the screen, oldest first, bounded in
// lines and in packed bytes: a push drops the oldest lines until the new one
// fits. A line larger than the whole byte limit is not kept.
class ScrollbackStore {
 public:
  // 100,000 lines of 80 coloured columns pack into about 20 MB, so ordinary
  // output only ever meets the line limit; but 1,000 columns with a style
  // change in every cell take about 15 KB a line, 1.5 GB at the line limit.
  static constexpr std::size_t kDefaultByteLimit = 64 * 1024 * 1024;

  explicit ScrollbackStore(std::size_t line_limit, std::size_t byte_limit = kDefaultByteLimit)
      : line_limit_(line_limit), byte_limit_(byte_limit) {}

  void push(CompactLine line);
  // Takes back the newest line, for a screen that grew taller.
  std::optional<CompactLine> pop_newest();

  std::size_t size() const { return lines_.size(); }
  std::size_t limit() const { return line_limit_; }
  std::size_t packed_bytes() const { return packed_bytes_; }
  // Lines dropped from the oldest end so far: what an index taken earlier has moved by.
  std::uint64_t dropped_count() const { return dropped_count_; }
  const CompactLine& line(std::size_t index) const { return lines_[index]; }

 private:
  void drop_oldest();

  std::size_t line_limit_;
  std::size_t byte_limit_;
  std::size_t packed_bytes_ = 0;
  std::uint64_t dropped_count_ = 0;
  std::deque<CompactLine> lines_;
};

}  // namespace brovanthe
