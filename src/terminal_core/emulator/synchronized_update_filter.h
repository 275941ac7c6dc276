#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "terminal_core/emulator/byte_sink.h"

namespace brovanthe {

// Holds back the output of a synchronized update (DEC private mode 2026) from
// its begin sequence ESC [ ? 2026 h until its end sequence ESC [ ? 2026 l, so a
// full-screen program's frame appears whole. When the held bytes pass
// `hold_limit` they are let through and the update counts as ended. Outside an
// update the only work per chunk is a memchr over escape characters.
class SynchronizedUpdateFilter {
 public:
  explicit SynchronizedUpdateFilter(std::size_t hold_limit) : hold_limit_(hold_limit) {}

  void feed(std::string_view bytes, const ByteSink& deliver);
  bool holding() const { return holding_; }

 private:
  // Each step consumes bytes until the state changes and returns the rest.
  std::string_view feed_live(std::string_view bytes, const ByteSink& deliver);
  std::string_view feed_held(std::string_view bytes, const ByteSink& deliver);
  void release_held();

  std::size_t hold_limit_;
  bool holding_ = false;
  std::string held_;
  // How much of a begin sequence ended the previous live chunk.
  std::size_t begin_matched_ = 0;
};

}  // namespace brovanthe
