/*
 * Writes a snapshot as a `terminal` message, plain or deflated, and cuts the snapshot's JSON back
 * out of the plain form.
 */
#include "remote_gateway/terminal_reply_text.h"

#include "remote_gateway/message_deflate.h"
#include "shared/protocol/json/compact_json_writer.h"
#include "shared/protocol/terminal_views_json.h"

namespace brovanthe {
namespace {

// What the message writer puts before the snapshot: `type` first.
constexpr std::string_view kBeforeSnapshot = R"({"type":"terminal","terminal":)";

}  // namespace

std::string terminal_message_text(const TerminalSnapshot& snapshot) {
  std::string text(kBeforeSnapshot);
  CompactJsonWriter out(text);
  write_json(out, snapshot);
  text += '}';
  return text;
}

std::string deflated_terminal_message_text(const TerminalSnapshot& snapshot) {
  return deflate_message(terminal_message_text(snapshot));
}

// Takes only undeflated terminal_message_text output, since nothing is checked:
// `{"type":"terminal","terminal":{}}` gives `{}`. The result points into the caller's text.
std::string_view snapshot_json_in(std::string_view terminal_message) {
  terminal_message.remove_prefix(kBeforeSnapshot.size());
  terminal_message.remove_suffix(1);
  return terminal_message;
}

}  // namespace brovanthe
