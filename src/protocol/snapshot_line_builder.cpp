/*
 * Collects a line's text and style runs piece by piece, then packs them into a SnapshotLine. Text
 * joins the last run while `open_` says its style and width still fit; otherwise a new run starts.
 * The target line changes only in finish, so a builder dropped before that leaves it as it was.
 * Buffers pass from one builder to the next on the same thread.
 */
#include "protocol/snapshot_line_builder.h"

#include <utility>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

// A run stores only its end, so its start is the end of the run before it, or 0 for the first.
std::uint32_t run_start(const std::vector<SnapshotRun>& runs) {
  return runs.size() < 2 ? 0 : runs[runs.size() - 2].end;
}

// The storage of the thread's last builder, passed on to its next: drawing a
// window builds thousands of lines.
thread_local std::string spare_text;
thread_local std::vector<SnapshotRun> spare_runs;

}  // namespace

bool one_code_point(std::string_view text) {
  // A single byte is a whole code point only when it is ASCII, which spares the decoding.
  if (text.size() == 1) return static_cast<unsigned char>(text[0]) < 0x80;
  std::size_t position = 0;
  return !text.empty() && decode_code_point(text, position) && position == text.size();
}

SnapshotLineBuilder::SnapshotLineBuilder(SnapshotLine& line, std::size_t text_bytes)
    : line_(line), text_(std::move(spare_text)), runs_(std::move(spare_runs)) {
  // Clearing is needed because the spare buffers still hold the content of the builder before.
  text_.clear();
  text_.reserve(text_bytes);
  runs_.clear();
}

SnapshotLineBuilder::~SnapshotLineBuilder() {
  spare_text = std::move(text_);
  spare_runs = std::move(runs_);
}

void SnapshotLineBuilder::set_style(const SnapshotStyle& style) {
  style_ = style;
  reopen();
}

// Lets a style that returns before any text was added continue the last run: A, then B, then A
// again makes one run. A one-cell run is never continued, since more text would become part of its
// cell.
void SnapshotLineBuilder::reopen() {
  open_ = Open::none;
  if (runs_.empty()) return;
  const SnapshotRun& last = runs_.back();
  if (!last.one_cell && last.style == style_) open_ = last.wide ? Open::wide : Open::narrow;
}

// The new run starts empty, its end at the current end of the text; the caller must append the
// text and move the end along.
void SnapshotLineBuilder::open_run(Open kind) {
  runs_.push_back(SnapshotRun{.end = static_cast<std::uint32_t>(text_.size()),
                              .style = style_,
                              .wide = kind == Open::wide,
                              .one_cell = false});
  open_ = kind;
}

void SnapshotLineBuilder::add_ascii_run(std::string_view text) {
  if (text.empty()) return;
  if (open_ != Open::narrow) open_run(Open::narrow);
  text_ += text;
  runs_.back().end += static_cast<std::uint32_t>(text.size());
}

void SnapshotLineBuilder::add(std::string_view text, bool wide) {
  // Several code points, or none, make one cell, so they get a run of their own that nothing may
  // join.
  if (!one_code_point(text)) {
    text_ += text;
    runs_.push_back(SnapshotRun{
        .end = static_cast<std::uint32_t>(text_.size()), .style = style_, .wide = wide, .one_cell = true});
    open_ = Open::none;
    return;
  }
  const Open kind = wide ? Open::wide : Open::narrow;
  if (open_ != kind) open_run(kind);
  text_ += text;
  runs_.back().end += static_cast<std::uint32_t>(text.size());
}

// The bytes must all belong to the last run, which must exist.
void SnapshotLineBuilder::take_back(std::size_t bytes) {
  text_.resize(text_.size() - bytes);
  SnapshotRun& last = runs_.back();
  last.end -= static_cast<std::uint32_t>(bytes);
  // An emptied run is dropped, and the run before it may then be open again.
  if (last.end == run_start(runs_)) {
    runs_.pop_back();
    reopen();
  }
}

void SnapshotLineBuilder::finish() {
  line_.assign(text_, runs_);
  open_ = Open::none;
}

// Trims trailing spaces in the `blank` style: "ab  " ends at 2 instead of 4. A run of nothing but
// spaces goes entirely and the one before it is tried; a wide, one-cell or differently styled run
// stops the trimming.
void SnapshotLineBuilder::finish(const SnapshotStyle& blank) {
  while (!runs_.empty()) {
    SnapshotRun& last = runs_.back();
    if (last.one_cell || last.wide || !(last.style == blank)) break;
    const std::uint32_t start = run_start(runs_);
    while (last.end > start && text_[last.end - 1] == ' ') --last.end;
    text_.resize(last.end);
    if (last.end > start) break;
    runs_.pop_back();
  }
  finish();
}

}  // namespace brovanthe
