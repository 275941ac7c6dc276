#include "terminal_core/emulator/scrollback_store.h"

#include <utility>

namespace brovanthe {

void ScrollbackStore::push(CompactLine line) {
  if (limit_ == 0) return;
  if (lines_.size() == limit_) lines_.pop_front();
  lines_.push_back(std::move(line));
}

std::optional<CompactLine> ScrollbackStore::pop_newest() {
  if (lines_.empty()) return std::nullopt;
  std::optional<CompactLine> newest(std::move(lines_.back()));
  lines_.pop_back();
  return newest;
}

}  // namespace brovanthe
