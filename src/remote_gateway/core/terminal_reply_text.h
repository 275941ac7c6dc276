#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/terminal_views.h"

namespace brovanthe {

// The `terminal` message /ws sends for a snapshot, as compact JSON: the form
// the gateway's snapshot replies are cached in.
std::string terminal_message_text(const TerminalSnapshot& snapshot);

// The same message compressed for the /ws peers that agreed on
// permessage-deflate (deflate_message): compressed once, it is shared by all.
std::string deflated_terminal_message_text(const TerminalSnapshot& snapshot);

// The `view` message pushed to a watching peer (view_message_text),
// compressed for peers that agreed on permessage-deflate.
std::string deflated_view_message_text(const TerminalSnapshot& snapshot);

// view_changes_message_between compressed for such peers: empty (every line
// changed) stays empty, as the whole view goes instead.
std::optional<std::string> deflated_view_changes_text(const TerminalSnapshot& base,
                                                      const TerminalSnapshot& next);

// no_view_changes_message_text compressed for such peers.
std::string deflated_no_view_changes_text(const TerminalSnapshot& view);

// The snapshot's own JSON inside a text made by terminal_message_text: the
// body of the HTTP terminal route, so that both share one write.
std::string_view snapshot_json_in(std::string_view terminal_message);

}  // namespace brovanthe
