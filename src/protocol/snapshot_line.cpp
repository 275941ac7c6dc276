#include "protocol/snapshot_line.h"

#include <algorithm>

namespace brovanthe {
namespace {

// A packed run: a byte of marks, the length of its text (seven bits a byte,
// the lowest first, the top bit set while more follow), then its foreground
// and its background, each only when it differs from the run before (the
// first run's before is black on black). Equal runs pack to equal bytes.
enum Mark : std::uint8_t {
  kBold = 1,
  kItalic = 2,
  kUnderlined = 4,
  kStrikeout = 8,
  kWide = 16,
  kOneCell = 32,
  kForeground = 64,
  kBackground = 128,
};

std::uint8_t marks_of(const SnapshotRun& run, const SnapshotStyle& before) {
  const SnapshotStyle& style = run.style;
  return static_cast<std::uint8_t>(
      (style.bold ? kBold : 0) | (style.italic ? kItalic : 0) | (style.underlined ? kUnderlined : 0) |
      (style.strikeout ? kStrikeout : 0) | (run.wide ? kWide : 0) | (run.one_cell ? kOneCell : 0) |
      (style.fg == before.fg ? 0 : kForeground) | (style.bg == before.bg ? 0 : kBackground));
}

std::size_t length_bytes(std::uint32_t length) {
  std::size_t bytes = 1;
  for (; length >= 0x80; length >>= 7) ++bytes;
  return bytes;
}

std::size_t packed_bytes(std::uint8_t marks, std::uint32_t length) {
  return 1 + length_bytes(length) + ((marks & kForeground) ? 3 : 0) + ((marks & kBackground) ? 3 : 0);
}

// Packs the run at `out`; returns where its bytes end.
char* pack(char* out, const SnapshotRun& run, std::uint8_t marks, std::uint32_t length) {
  *out++ = static_cast<char>(marks);
  for (; length >= 0x80; length >>= 7) *out++ = static_cast<char>((length & 0x7f) | 0x80);
  *out++ = static_cast<char>(length);
  if (marks & kForeground) out = std::copy(run.style.fg.begin(), run.style.fg.end(), out);
  if (marks & kBackground) out = std::copy(run.style.bg.begin(), run.style.bg.end(), out);
  return out;
}

}  // namespace

SnapshotRunIterator& SnapshotRunIterator::operator++() {
  at_ = next_;
  if (at_ == end_) return *this;
  const auto* in = reinterpret_cast<const std::uint8_t*>(at_);
  const std::uint8_t marks = *in++;
  std::uint32_t length = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *in++;
    length |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
    if (byte < 0x80) break;
  }
  run_.end += length;
  SnapshotStyle& style = run_.style;
  style.bold = marks & kBold;
  style.italic = marks & kItalic;
  style.underlined = marks & kUnderlined;
  style.strikeout = marks & kStrikeout;
  run_.wide = marks & kWide;
  run_.one_cell = marks & kOneCell;
  if (marks & kForeground) {
    std::copy_n(in, 3, style.fg.begin());
    in += 3;
  }
  if (marks & kBackground) {
    std::copy_n(in, 3, style.bg.begin());
    in += 3;
  }
  next_ = reinterpret_cast<const char*>(in);
  return *this;
}

SnapshotRuns SnapshotLine::runs() const {
  const char* end = bytes_.data() + bytes_.size();
  return SnapshotRuns{.first = SnapshotRunIterator(bytes_.data() + text_bytes_, end),
                      .past = SnapshotRunIterator(end, end)};
}

void SnapshotLine::assign(std::string_view text, std::span<const SnapshotRun> runs) {
  std::size_t bytes = text.size();
  SnapshotStyle before;
  std::uint32_t start = 0;
  for (const SnapshotRun& run : runs) {
    bytes += packed_bytes(marks_of(run, before), run.end - start);
    before = run.style;
    start = run.end;
  }
  // Made to measure when it grows: a string grown by resizing keeps room to grow again.
  if (bytes > bytes_.capacity()) {
    bytes_ = std::string(bytes, '\0');
  } else {
    bytes_.resize(bytes);
  }
  char* out = std::copy(text.begin(), text.end(), bytes_.data());
  text_bytes_ = static_cast<std::uint32_t>(text.size());
  before = SnapshotStyle{};
  start = 0;
  for (const SnapshotRun& run : runs) {
    out = pack(out, run, marks_of(run, before), run.end - start);
    before = run.style;
    start = run.end;
  }
}

std::size_t SnapshotLine::held_bytes() const { return string_held_bytes(bytes_); }

std::size_t string_held_bytes(const std::string& text) {
  return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

}  // namespace brovanthe
