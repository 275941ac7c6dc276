#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/terminal_views.h"

namespace brovanthe {

// Makes a line cell by cell, left to right, into its runs: cells alike in
// style and width share a run, a cell of other than one code point is a run
// of its own. Builds in storage the thread's builders pass on to the next,
// and writes the line in its own storage, so a line drawn over again seldom
// allocates.
class SnapshotLineBuilder {
 public:
  // Makes `line` anew when finished; its marks are left as they are.
  explicit SnapshotLineBuilder(SnapshotLine& line, std::size_t text_bytes = 0);
  ~SnapshotLineBuilder();
  SnapshotLineBuilder(const SnapshotLineBuilder&) = delete;
  SnapshotLineBuilder& operator=(const SnapshotLineBuilder&) = delete;

  // The style of the cells added next.
  void set_style(const SnapshotStyle& style);
  const SnapshotStyle& style() const { return style_; }

  // A cell of one ASCII character.
  void add_ascii(char character) {
    if (open_ != Open::narrow) open_run(Open::narrow);
    text_.push_back(character);
    ++runs_.back().end;
  }
  // A cell per byte of ASCII text.
  void add_ascii_run(std::string_view text);
  // A cell of any text; `wide` when its character takes this column and the
  // next, whose right half is not added.
  void add(std::string_view text, bool wide);
  // Takes back the last cell added, of `bytes` bytes and one code point.
  void take_back(std::size_t bytes);

  // Writes the cells added into the line; none is added after.
  void finish();
  // The same, the trailing cells that are blanks in `blank` dropped first.
  void finish(const SnapshotStyle& blank);

 private:
  enum class Open { none, narrow, wide };

  void open_run(Open kind);
  // Joins the last run when it is of the current style.
  void reopen();

  SnapshotLine& line_;
  std::string text_;
  std::vector<SnapshotRun> runs_;
  SnapshotStyle style_;
  // The last run's kind when cells in the current style and of one code point join it.
  Open open_ = Open::none;
};

// Whether the text is one code point: such cells share a run, one code point each.
bool one_code_point(std::string_view text);

}  // namespace brovanthe
