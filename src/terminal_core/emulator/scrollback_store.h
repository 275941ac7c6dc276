#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "terminal_core/emulator/compact_line.h"

namespace brovanthe {

// The lines that scrolled off the top of the screen, oldest first, at most
// `limit` of them: a push onto a full store drops the oldest line.
class ScrollbackStore {
 public:
  explicit ScrollbackStore(std::size_t limit) : limit_(limit) {}

  void push(CompactLine line);
  // Takes back the newest line, for a screen that grew taller.
  std::optional<CompactLine> pop_newest();

  std::size_t size() const { return lines_.size(); }
  std::size_t limit() const { return limit_; }
  const CompactLine& line(std::size_t index) const { return lines_[index]; }

 private:
  std::size_t limit_;
  std::deque<CompactLine> lines_;
};

}  // namespace brovanthe
