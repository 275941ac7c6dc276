#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "terminal_core/emulator/byte_sink.h"

namespace brovanthe {

// Keeps an operating-system command (ESC ] … BEL or ESC \) that a chunk leaves
// unterminated and hands it on whole with the rest of it from the next chunk:
// libvterm 0.1.4 loses the beginning of a command split between two writes, so
// a colour command cut by a pty read would be dropped or misread. A command
// longer than `limit` is passed on in pieces as it comes.
class OscSplitJoiner {
 public:
  explicit OscSplitJoiner(std::size_t limit) : limit_(limit) {}

  void feed(std::string_view bytes, const ByteSink& deliver);

 private:
  // Feeds bytes while nothing is kept back.
  void feed_fresh(std::string_view bytes, const ByteSink& deliver);
  // The bytes that complete the pending command, or npos when `bytes` does not.
  std::size_t completion_length(std::string_view bytes) const;

  std::size_t limit_;
  std::string pending_;
};

}  // namespace brovanthe
