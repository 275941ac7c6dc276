#include "remote_gateway/core/terminal_reply_text.h"

#include "json/compact_json_writer.h"
#include "protocol/terminal_view_changes.h"
#include "protocol/terminal_views_json.h"
#include "remote_gateway/core/message_deflate.h"
#include "terminal_core/emulator_render/reply_size_bound.h"

namespace brovanthe {
namespace {

// What the message writer puts before the snapshot: `type` first.
constexpr std::string_view kBeforeSnapshot = R"({"type":"terminal","terminal":)";

constexpr std::size_t kKeptTextBytes = 4 * 1024 * 1024;

void write_terminal_message(std::string& text, const TerminalSnapshot& snapshot) {
  // Room for the whole text at once: a window of thousands of lines as cells is megabytes, and
  // grown as it is written it would be copied, and its new pages faulted in, at every doubling.
  // Pages reserved beyond what is written are never touched.
  std::size_t bound = kBeforeSnapshot.size() + 1024;
  for (const SnapshotLine& line : snapshot.lines) bound += reply_size_bound(line);
  text.clear();
  text.reserve(bound);
  text.assign(kBeforeSnapshot);
  CompactJsonWriter out(text);
  write_json(out, snapshot);
  text += '}';
}

// Written into a buffer the thread keeps: a megabyte allocated and freed for every reply has the
// allocator give its pages back to the system and fault them in again, which cost more than
// writing the text. Kept only this large for the next one.
template <typename Finish>
std::string with_terminal_message(const TerminalSnapshot& snapshot, Finish finish) {
  thread_local std::string text;
  write_terminal_message(text, snapshot);
  std::string finished = finish(text);
  if (text.capacity() > kKeptTextBytes) std::string().swap(text);
  return finished;
}

}  // namespace

std::string terminal_message_text(const TerminalSnapshot& snapshot) {
  // Copied out at its size: the buffer's room is the text's bound, not its length.
  return with_terminal_message(snapshot, [](const std::string& text) { return text; });
}

std::string deflated_terminal_message_text(const TerminalSnapshot& snapshot) {
  return with_terminal_message(snapshot, [](const std::string& text) { return deflate_message(text); });
}

std::string deflated_view_message_text(const TerminalSnapshot& snapshot) {
  return deflate_message(view_message_text(snapshot));
}

std::optional<std::string> deflated_view_changes_text(const TerminalSnapshot& base,
                                                      const TerminalSnapshot& next) {
  auto text = view_changes_message_between(base, next);
  if (text && !text->empty()) *text = deflate_message(*text);
  return text;
}

std::string deflated_no_view_changes_text(const TerminalSnapshot& view) {
  return deflate_message(no_view_changes_message_text(view));
}

std::string_view snapshot_json_in(std::string_view terminal_message) {
  terminal_message.remove_prefix(kBeforeSnapshot.size());
  terminal_message.remove_suffix(1);
  return terminal_message;
}

}  // namespace brovanthe
