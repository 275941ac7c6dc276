#include "terminal_core/emulator/scrollback_store.h"

#include <utility>

namespace brovanthe {

void ScrollbackStore::push(CompactLine line) {
  const std::size_t line_bytes = line.packed_bytes();
  if (line_limit_ == 0 || line_bytes > byte_limit_) return;
  if (lines_.size() == line_limit_) drop_oldest();
  while (packed_bytes_ + line_bytes > byte_limit_) drop_oldest();
  packed_bytes_ += line_bytes;
  lines_.push_back(std::move(line));
}

std::optional<CompactLine> ScrollbackStore::pop_newest() {
  if (lines_.empty()) return std::nullopt;
  std::optional<CompactLine> newest(std::move(lines_.back()));
  lines_.pop_back();
  packed_bytes_ -= newest->packed_bytes();
  return newest;
}

void ScrollbackStore::drop_oldest() {
  packed_bytes_ -= lines_.front().packed_bytes();
  lines_.pop_front();
  ++dropped_count_;
}

}  // namespace brovanthe
