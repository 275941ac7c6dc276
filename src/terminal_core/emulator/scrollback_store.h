#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "terminal_core/emulator/compact_line.h"

namespace brovanthe {

// The lines that scrolled off the top of the screen, oldest first, bounded in
// lines and in packed bytes: a push drops the oldest lines until the new one
// fits. A line larger than the whole byte limit is not kept.
//
// Lines are packed one after another into blocks of 64 KiB, so a push and the
// drop of the oldest line cost no allocation of their own: a block is taken
// when the newest one is full and given back when its last line is dropped.
class ScrollbackStore {
 public:
  // 100,000 lines of 80 coloured columns pack into about 20 MB, so ordinary
  // output only ever meets the line limit; but 1,000 columns with a style
  // change in every cell take about 15 KB a line, 1.5 GB at the line limit.
  static constexpr std::size_t kDefaultByteLimit = 64 * 1024 * 1024;

  explicit ScrollbackStore(std::size_t line_limit, std::size_t byte_limit = kDefaultByteLimit)
      : line_limit_(line_limit), byte_limit_(byte_limit) {}

  // Packs the writer's line (CompactLineWriter::finish) as the newest one.
  void push(CompactLineWriter& writer, std::uint64_t generation);
  // The newest line, valid until the next change of the store.
  std::optional<CompactLine> newest() const;
  // Forgets the newest line, taken back by a screen that grew taller.
  void drop_newest();

  std::size_t size() const { return lines_.size(); }
  std::size_t limit() const { return line_limit_; }
  // The bytes of the kept lines (what the byte limit bounds).
  std::size_t packed_bytes() const { return packed_bytes_; }
  // Lines dropped from the oldest end so far: what an index taken earlier has moved by.
  std::uint64_t dropped_count() const { return dropped_count_; }
  CompactLine line(std::size_t index) const { return CompactLine(lines_[index]); }

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t lines = 0;
  };

  void drop_oldest();
  // Room for `size` bytes at the end of the newest block.
  std::uint8_t* reserve(std::size_t size);
  // Gives an emptied block back, keeping one of the usual size for the next.
  void release(Block block);

  std::size_t line_limit_;
  std::size_t byte_limit_;
  std::size_t packed_bytes_ = 0;
  std::uint64_t dropped_count_ = 0;
  std::deque<const std::uint8_t*> lines_;
  std::deque<Block> blocks_;  // the oldest lines' block first
  Block spare_;
};

}  // namespace brovanthe
