#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json_writer.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// What a client that holds `base` needs to make `next`: a line is left out
// when the base holds the same line at the same line number (counted from the
// oldest kept line, as `line_offset` counts, so line n of the base is line
// n − `lines_dropped` of the next), wherever the two windows start.
struct TerminalViewChanges {
  // Every field of the next view; `lines` only the changed ones, in order.
  // Its `plain_text` is left empty: the text written is theirs joined by line
  // feeds (the whole text when every line changed).
  TerminalSnapshot view;
  // The places in the next window, as [first, end) ranges, of the lines that
  // `view.lines` holds; every other place takes the base's line of that number.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> changed;
  // How many lines the next window holds.
  std::uint64_t line_count = 0;
  // How many lines left the top of the history since the base; written only
  // when not 0.
  std::uint64_t lines_dropped = 0;
};

// Nothing when `next` shows exactly what `base` shows.
std::optional<TerminalViewChanges> terminal_view_changes(const TerminalSnapshot& base,
                                                         const TerminalSnapshot& next);

// The changes of a view to itself, none changed: what a client that asks
// again for the view it has is answered with.
TerminalViewChanges no_view_changes(const TerminalSnapshot& view);

// The messages pushed to a client that watches a session: {"type":"view",
// "view":…} with the whole view, {"type":"view_changes","changed":…,
// "line_count":…,"lines_dropped":…,"view":…} with the changes since the view
// pushed before.
// `type` first.
std::string view_message_text(const TerminalSnapshot& view);
std::string view_changes_message_text(const TerminalViewChanges& changes);
// The view_changes message of no_view_changes.
std::string no_view_changes_message_text(const TerminalSnapshot& view);
// Whether every line of the next window changed: the whole view then says the
// same in fewer bytes.
bool every_line_changed(const TerminalViewChanges& changes);
// The view_changes message that brings a client holding `base` to `next`:
// none when nothing changed, and an empty text when every line changed, as the
// whole view then says the same in fewer bytes. A ChangesWriter.
std::optional<std::string> view_changes_message_between(const TerminalSnapshot& base,
                                                        const TerminalSnapshot& next);
// The same as documents, for the relay's payloads.
void write_view_message(JsonWriter& out, const TerminalSnapshot& view);
void write_view_changes_message(JsonWriter& out, const TerminalViewChanges& changes);

}  // namespace brovanthe
