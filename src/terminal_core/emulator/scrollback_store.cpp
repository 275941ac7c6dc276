/*
 * Keeps packed lines in a queue laid over shared blocks and counts their bytes. Lines leave only
 * at either end, so a block needs just a fill mark and a line count: an oldest line's bytes are
 * not reused until its block empties, while a newest line's room is free again at once.
 */
#include "terminal_core/emulator/scrollback_store.h"

#include <algorithm>
#include <utility>

namespace brovanthe {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

void ScrollbackStore::push(CompactLineWriter& writer, std::uint64_t generation) {
  const std::size_t line_bytes = writer.packed_bytes();
  // This test also ends the byte-limit loop below: an empty store counts 0 bytes, so the line then
  // fits.
  if (line_limit_ == 0 || line_bytes > byte_limit_) {
    writer.clear();
    return;
  }
  if (lines_.size() == line_limit_) drop_oldest();
  while (packed_bytes_ + line_bytes > byte_limit_) drop_oldest();
  std::uint8_t* at = reserve(line_bytes);
  writer.finish(generation, at);
  packed_bytes_ += line_bytes;
  lines_.push_back(at);
}

std::optional<CompactLine> ScrollbackStore::newest() const {
  if (lines_.empty()) return std::nullopt;
  return CompactLine(lines_.back());
}

void ScrollbackStore::drop_newest() {
  if (lines_.empty()) return;
  const std::size_t line_bytes = CompactLine(lines_.back()).packed_bytes();
  lines_.pop_back();
  packed_bytes_ -= line_bytes;
  // The newest line is the last one written into the newest block.
  Block& block = blocks_.back();
  block.used -= line_bytes;
  if (--block.lines == 0) {
    release(std::move(block));
    blocks_.pop_back();
  }
}

void ScrollbackStore::drop_oldest() {
  packed_bytes_ -= CompactLine(lines_.front()).packed_bytes();
  lines_.pop_front();
  ++dropped_count_;
  if (--blocks_.front().lines == 0) {
    release(std::move(blocks_.front()));
    blocks_.pop_front();
  }
}

std::uint8_t* ScrollbackStore::reserve(std::size_t size) {
  // A line is not split: with 100 bytes left, a 120-byte line starts a new block and the 100 stay
  // unused.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < size) {
    Block block;
    if (spare_.capacity >= size) {
      block = std::exchange(spare_, Block{});
    } else {
      block.capacity = std::max(kBlockBytes, size);
      block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(block.capacity);
    }
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  std::uint8_t* at = block.bytes.get() + block.used;
  block.used += size;
  ++block.lines;
  return at;
}

void ScrollbackStore::release(Block block) {
  // A block enlarged for one huge line is freed, as is a second spare.
  if (block.capacity != kBlockBytes || spare_.capacity != 0) return;
  block.used = 0;
  block.lines = 0;
  spare_ = std::move(block);
}

}  // namespace brovanthe
