/*
 * Builds JSON text from the inside out: each open container collects its content in its own frame,
 * and closing it appends the finished text to the parent's frame, or to out_ at depth zero. An
 * object's members can be ordered only once all are known, so nothing of it reaches the parent
 * before end_object. Scalars take the same route through value_target, and inside an object a key
 * call must come before each value.
 */
#include "json/sorted_json_writer.h"

#include <algorithm>

#include "json/compact_json_writer.h"

namespace brovanthe {

std::string& SortedJsonWriter::value_target() {
  if (depth_ == 0) return out_;
  Frame& frame = frames_[depth_ - 1];
  // key() has already counted the member, so the last one, items - 1, takes the value.
  if (frame.object) return frame.members[frame.items - 1].text;
  if (frame.items++ > 0) frame.text += ',';
  return frame.text;
}

void SortedJsonWriter::open(bool object) {
  if (frames_.size() == depth_) frames_.emplace_back();
  Frame& frame = frames_[depth_++];
  frame.object = object;
  frame.items = 0;
  frame.text.clear();
}

void SortedJsonWriter::begin_object() { open(true); }
void SortedJsonWriter::begin_array() { open(false); }

void SortedJsonWriter::key(std::string_view name) {
  Frame& frame = frames_[depth_ - 1];
  if (frame.members.size() == frame.items) frame.members.emplace_back();
  Member& member = frame.members[frame.items++];
  member.key.assign(name);
  member.text.clear();
}

void SortedJsonWriter::end_object() {
  // The closed frame stays in frames_ and value_target adds none, so this reference is still valid
  // while the parent's text grows.
  Frame& frame = frames_[--depth_];
  frame.order.resize(frame.items);
  for (std::size_t i = 0; i < frame.items; ++i) frame.order[i] = i;
  // Stability keeps equal keys in written order, so the last of a run is the newest: keys b, a, a
  // sort to indexes 1, 2, 0 and the loop below skips 1.
  std::stable_sort(frame.order.begin(), frame.order.end(),
                   [&](std::size_t a, std::size_t b) { return frame.members[a].key < frame.members[b].key; });
  std::string& out = value_target();
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < frame.order.size(); ++i) {
    // Of a key written twice, the last one written.
    if (i + 1 < frame.order.size() &&
        frame.members[frame.order[i]].key == frame.members[frame.order[i + 1]].key)
      continue;
    const Member& member = frame.members[frame.order[i]];
    if (!first) out += ',';
    first = false;
    append_json_string(out, member.key);
    out += ':';
    out += member.text;
  }
  out += '}';
}

void SortedJsonWriter::end_array() {
  Frame& frame = frames_[--depth_];
  std::string& out = value_target();
  out += '[';
  out += frame.text;
  out += ']';
}

void SortedJsonWriter::string(std::string_view text) { append_json_string(value_target(), text); }
void SortedJsonWriter::unsigned_integer(std::uint64_t value) { append_json_unsigned(value_target(), value); }
void SortedJsonWriter::signed_integer(std::int64_t value) {
  CompactJsonWriter(value_target()).signed_integer(value);
}
void SortedJsonWriter::floating(double value) { CompactJsonWriter(value_target()).floating(value); }
void SortedJsonWriter::boolean(bool value) { value_target() += value ? "true" : "false"; }
void SortedJsonWriter::null() { value_target() += "null"; }

}  // namespace brovanthe
