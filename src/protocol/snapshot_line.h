#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "base/rgb.h"

namespace brovanthe {

// A cell's colours and marks.
struct SnapshotStyle {
  Rgb fg{};
  Rgb bg{};
  bool bold = false;
  bool italic = false;
  bool underlined = false;
  // A line is drawn through the text. Written only when set.
  bool strikeout = false;

  bool operator==(const SnapshotStyle&) const = default;
};

// A piece of a line whose cells look alike: one cell per code point of its
// text, or, when `one_cell`, one cell of several code points (a letter with
// combining marks) or of none. The text is a slice of its line's.
struct SnapshotRun {
  // Where the run's text ends in the line's text; it starts where the run
  // before it ends.
  std::uint32_t end = 0;
  SnapshotStyle style;
  // Every character takes two columns: the right half of each, a blank, is
  // not kept.
  bool wide = false;
  bool one_cell = false;

  bool operator==(const SnapshotRun&) const = default;
};

// A line's runs as they are read from its packed form, first to last.
class SnapshotRunIterator {
 public:
  using value_type = SnapshotRun;
  using difference_type = std::ptrdiff_t;

  SnapshotRunIterator() = default;
  // Reads the runs packed in [at, end).
  SnapshotRunIterator(const char* at, const char* end) : next_(at), end_(end) { ++*this; }

  const SnapshotRun& operator*() const { return run_; }
  const SnapshotRun* operator->() const { return &run_; }
  SnapshotRunIterator& operator++();
  SnapshotRunIterator operator++(int) {
    SnapshotRunIterator before = *this;
    ++*this;
    return before;
  }
  // No run follows this one.
  bool last() const { return next_ == end_; }

  bool operator==(const SnapshotRunIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  SnapshotRun run_;
};

struct SnapshotRuns {
  SnapshotRunIterator first;
  SnapshotRunIterator past;

  SnapshotRunIterator begin() const { return first; }
  SnapshotRunIterator end() const { return past; }
  bool empty() const { return first == past; }
};

// A line as kept: its text and its changes of style, not an object a cell, so
// that a window of thousands of lines costs about its text. Text and runs
// share one string, the runs packed after the text, each in a few bytes: its
// marks, its text's length, and only the colours that differ from the run
// before. Lines compare as their bytes. Trailing blanks in the default colours
// are left out.
class SnapshotLine {
 public:
  // The runs' texts, joined.
  std::string_view text() const { return std::string_view(bytes_).substr(0, text_bytes_); }
  SnapshotRuns runs() const;

  // Makes the line `text` in `runs`, whose ends are in order, the last at the
  // text's end; in the storage the line has when it is large enough.
  void assign(std::string_view text, std::span<const SnapshotRun> runs);

  // The heap the line holds beyond itself.
  std::size_t held_bytes() const;

  // The line goes on from the line above: the program printed the two as one
  // line, which the screen wrapped at its last column. Written only when set.
  bool continues_above = false;
  // The screen wrapped the line one column early: a wide character did not
  // fit in its last column and went on to the next line, so that column holds
  // no character. Written only when set.
  bool wraps_early = false;

  bool operator==(const SnapshotLine&) const = default;

 private:
  // The text, then the runs packed.
  std::string bytes_;
  std::uint32_t text_bytes_ = 0;
};

static_assert(std::forward_iterator<SnapshotRunIterator>);

// What a string holds beyond itself: short texts are kept within it.
std::size_t string_held_bytes(const std::string& text);

}  // namespace brovanthe
