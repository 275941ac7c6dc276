#pragma once

#include <cstddef>

namespace brovanthe {

// Hands the memory freed meanwhile back to the system when it ends, if it was told of a large reply:
// declared before the reply's text, it ends after the text and what was read from it are freed.
// Eight large replies at once would otherwise leave the process at the size of their peak.
class ReplyMemoryReturn {
 public:
  // A reply this large leaves several times its size freed: the text as received, its UTF-8 copy,
  // what was read from it. Smaller ones are left to the allocator to reuse.
  static constexpr std::size_t kLargeReply = 1024 * 1024;

  ReplyMemoryReturn() = default;
  ReplyMemoryReturn(const ReplyMemoryReturn&) = delete;
  ReplyMemoryReturn& operator=(const ReplyMemoryReturn&) = delete;
  ~ReplyMemoryReturn();

  void note_reply(std::size_t bytes) { large_ = large_ || bytes >= kLargeReply; }

 private:
  bool large_ = false;
};

}  // namespace brovanthe
