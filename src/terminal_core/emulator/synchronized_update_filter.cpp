/*
 * Cuts the byte stream into live stretches, delivered at once, and held ones, kept until the
 * update ends. The two steps take turns on what the other left over, so one chunk may hold several
 * updates. A split begin sequence is remembered as a count of matched bytes, a split end sequence
 * is found in the held text.
 */
#include "terminal_core/emulator/synchronized_update_filter.h"

#include <algorithm>
#include <cstring>

namespace brovanthe {
namespace {

constexpr std::string_view kBegin = "\x1b[?2026h";
constexpr std::string_view kEnd = "\x1b[?2026l";
// Keep big buffers only while an update needs them.
constexpr std::size_t kKeptCapacity = 256 * 1024;

struct Match {
  std::size_t position = std::string_view::npos;  // where the sequence, or a prefix of it, starts
  bool complete = false;
};

// The first occurrence of `marker` in `bytes`, or a prefix of it that ends `bytes`.
Match find_marker(std::string_view bytes, std::size_t from, std::string_view marker) {
  while (from < bytes.size()) {
    const void* found = std::memchr(bytes.data() + from, marker[0], bytes.size() - from);
    if (found == nullptr) break;
    const std::size_t at = static_cast<const char*>(found) - bytes.data();
    // Near the end only what fits is compared: if ESC [ ? ends the bytes, available is 3 and the
    // match is incomplete.
    const std::size_t available = std::min(marker.size(), bytes.size() - at);
    if (bytes.compare(at, available, marker, 0, available) == 0) return {at, available == marker.size()};
    from = at + 1;
  }
  return {};
}

}  // namespace

void SynchronizedUpdateFilter::feed(std::string_view bytes, const ByteSink& deliver) {
  while (!bytes.empty()) bytes = holding_ ? feed_held(bytes, deliver) : feed_live(bytes, deliver);
}

std::string_view SynchronizedUpdateFilter::feed_live(std::string_view bytes, const ByteSink& deliver) {
  if (begin_matched_ > 0) {
    // After a chunk ending in ESC [ ? 2 0, begin_matched_ is 5 and wanted 3: a next chunk starting
    // with 26h completes the sequence, a lone 2 raises the count to 6.
    const std::size_t wanted = kBegin.size() - begin_matched_;
    const std::size_t available = std::min(wanted, bytes.size());
    const bool continues = bytes.compare(0, available, kBegin, begin_matched_, available) == 0;
    begin_matched_ = 0;
    if (continues && available == wanted) {
      deliver(bytes.substr(0, wanted));
      holding_ = true;
      return bytes.substr(wanted);
    }
    if (continues) {
      begin_matched_ = kBegin.size() - wanted + available;
      deliver(bytes);
      return {};
    }
  }
  const Match begin = find_marker(bytes, 0, kBegin);
  if (begin.complete) {
    // The begin sequence itself goes through: the emulator ignores it.
    const std::size_t end = begin.position + kBegin.size();
    deliver(bytes.substr(0, end));
    holding_ = true;
    return bytes.substr(end);
  }
  if (begin.position != std::string_view::npos) begin_matched_ = bytes.size() - begin.position;
  deliver(bytes);
  return {};
}

std::string_view SynchronizedUpdateFilter::feed_held(std::string_view bytes, const ByteSink& deliver) {
  // An end sequence may straddle the previous chunk and this one.
  const std::size_t scan_from = held_.size() >= kEnd.size() - 1 ? held_.size() - (kEnd.size() - 1) : 0;
  held_.append(bytes);
  const Match end = find_marker(held_, scan_from, kEnd);
  if (end.complete) {
    const std::size_t released = end.position + kEnd.size();
    // With 20 bytes held, the last four being ESC [ ? 2, and the chunk 026lab, the end sits at 16,
    // released is 24 and rest 2, so ab is returned as live.
    const std::size_t rest = held_.size() - released;
    deliver(std::string_view(held_).substr(0, released));
    release_held();
    return bytes.substr(bytes.size() - rest);
  }
  // Tested after the append, so the held text can pass the limit by up to one chunk.
  if (held_.size() > hold_limit_) {
    deliver(held_);
    release_held();
  }
  return {};
}

void SynchronizedUpdateFilter::release_held() {
  holding_ = false;
  held_.clear();
  if (held_.capacity() > kKeptCapacity) held_.shrink_to_fit();
}

}  // namespace brovanthe
