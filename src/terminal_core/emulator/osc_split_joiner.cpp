#include "terminal_core/emulator/osc_split_joiner.h"

#include <cstring>

namespace brovanthe {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr char kCan = '\x18';
constexpr char kSub = '\x1a';
constexpr std::size_t kNone = std::string_view::npos;

std::size_t last_escape(std::string_view bytes) {
  const void* found = ::memrchr(bytes.data(), kEsc, bytes.size());
  return found == nullptr ? kNone : static_cast<const char*>(found) - bytes.data();
}

// Besides ESC, these end or abort a command string.
bool has_string_end(std::string_view bytes) {
  return bytes.find_first_of(std::string_view("\x07\x18\x1a", 3)) != kNone;
}

bool opens_osc(std::string_view bytes, std::size_t escape) {
  return escape + 1 < bytes.size() && bytes[escape + 1] == ']';
}

bool is_open_osc(std::string_view bytes, std::size_t escape, std::size_t checked_end) {
  return opens_osc(bytes, escape) && !has_string_end(bytes.substr(escape + 2, checked_end - (escape + 2)));
}

// Where the bytes to keep back begin, or npos: a command that `bytes` leaves
// open, or a final ESC, which may begin a command or be the first half of the
// terminator ESC \ of a command before it.
std::size_t unterminated_osc_start(std::string_view bytes) {
  const std::size_t escape = last_escape(bytes);
  if (escape == kNone) return kNone;
  if (escape + 1 < bytes.size()) return is_open_osc(bytes, escape, bytes.size()) ? escape : kNone;
  const std::size_t previous = last_escape(bytes.substr(0, escape));
  return previous != kNone && is_open_osc(bytes, previous, escape) ? previous : escape;
}

}  // namespace

std::size_t OscSplitJoiner::completion_length(std::string_view bytes) const {
  if (pending_.back() == kEsc) return bytes.empty() ? kNone : 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    switch (bytes[i]) {
      case kBel:
      case kCan:
      case kSub:
        return i + 1;
      case kEsc:
        return i + 1 < bytes.size() ? i + 2 : kNone;
      default:
        break;
    }
  }
  return kNone;
}

void OscSplitJoiner::feed(std::string_view bytes, const ByteSink& deliver) {
  if (pending_.size() == 1) {
    // A lone ESC kept back: what follows decides whether it opens a command.
    const std::string joined = pending_ + std::string(bytes);
    pending_.clear();
    feed_fresh(joined, deliver);
    return;
  }
  if (!pending_.empty()) {
    const std::size_t completion = completion_length(bytes);
    if (completion == kNone) {
      if (pending_.size() + bytes.size() <= limit_) {
        pending_.append(bytes);
        return;
      }
      deliver(pending_);
      pending_.clear();
      deliver(bytes);
      return;
    }
    pending_.append(bytes.substr(0, completion));
    deliver(pending_);
    pending_.clear();
    bytes.remove_prefix(completion);
  }
  feed_fresh(bytes, deliver);
}

void OscSplitJoiner::feed_fresh(std::string_view bytes, const ByteSink& deliver) {
  const std::size_t start = unterminated_osc_start(bytes);
  if (start == kNone || bytes.size() - start > limit_) {
    deliver(bytes);
    return;
  }
  if (start > 0) deliver(bytes.substr(0, start));
  pending_.assign(bytes.substr(start));
}

}  // namespace brovanthe
