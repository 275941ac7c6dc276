#include "protocol/snapshot_line_builder.h"

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

std::uint32_t run_start(const SnapshotLine& line) {
  return line.runs.size() < 2 ? 0 : line.runs[line.runs.size() - 2].end;
}

}  // namespace

bool one_code_point(std::string_view text) {
  if (text.size() == 1) return static_cast<unsigned char>(text[0]) < 0x80;
  std::size_t position = 0;
  return !text.empty() && decode_code_point(text, position) && position == text.size();
}

SnapshotLineBuilder::SnapshotLineBuilder(SnapshotLine& line, std::size_t text_bytes) : line_(line) {
  line_.text.clear();
  line_.text.reserve(text_bytes);
  line_.runs.clear();
}

void SnapshotLineBuilder::set_style(const SnapshotStyle& style) {
  style_ = style;
  reopen();
}

void SnapshotLineBuilder::reopen() {
  open_ = Open::none;
  if (line_.runs.empty()) return;
  const SnapshotRun& last = line_.runs.back();
  if (!last.one_cell && last.style == style_) open_ = last.wide ? Open::wide : Open::narrow;
}

void SnapshotLineBuilder::open_run(Open kind) {
  line_.runs.push_back(SnapshotRun{.end = static_cast<std::uint32_t>(line_.text.size()),
                                   .style = style_,
                                   .wide = kind == Open::wide,
                                   .one_cell = false});
  open_ = kind;
}

void SnapshotLineBuilder::add_ascii_run(std::string_view text) {
  if (text.empty()) return;
  if (open_ != Open::narrow) open_run(Open::narrow);
  line_.text += text;
  line_.runs.back().end += static_cast<std::uint32_t>(text.size());
}

void SnapshotLineBuilder::add(std::string_view text, bool wide) {
  if (!one_code_point(text)) {
    line_.text += text;
    line_.runs.push_back(SnapshotRun{.end = static_cast<std::uint32_t>(line_.text.size()),
                                     .style = style_,
                                     .wide = wide,
                                     .one_cell = true});
    open_ = Open::none;
    return;
  }
  const Open kind = wide ? Open::wide : Open::narrow;
  if (open_ != kind) open_run(kind);
  line_.text += text;
  line_.runs.back().end += static_cast<std::uint32_t>(text.size());
}

void SnapshotLineBuilder::take_back(std::size_t bytes) {
  line_.text.resize(line_.text.size() - bytes);
  SnapshotRun& last = line_.runs.back();
  last.end -= static_cast<std::uint32_t>(bytes);
  if (last.end == run_start(line_)) {
    line_.runs.pop_back();
    reopen();
  }
}

void SnapshotLineBuilder::finish(const SnapshotStyle& blank) {
  while (!line_.runs.empty()) {
    SnapshotRun& last = line_.runs.back();
    if (last.one_cell || last.wide || !(last.style == blank)) break;
    const std::uint32_t start = run_start(line_);
    while (last.end > start && line_.text[last.end - 1] == ' ') --last.end;
    line_.text.resize(last.end);
    if (last.end > start) break;
    line_.runs.pop_back();
  }
  open_ = Open::none;
}

}  // namespace brovanthe
