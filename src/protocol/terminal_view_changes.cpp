/*
 * Works out what a client holding one snapshot needs to reach the next, and writes that or a whole
 * view as a JSON message. The comparison matches lines by their number in the history, gathers
 * those that differ with their places, and the writers then turn the result into text or feed a
 * caller's writer. Lines go out as runs in both kinds of message.
 */
#include "protocol/terminal_view_changes.h"

#include <limits>
#include <string_view>

#include "json/compact_json_writer.h"
#include "protocol/terminal_views_json.h"

namespace brovanthe {
namespace {

bool base_holds(const TerminalSnapshot& base, std::uint64_t number, const SnapshotLine& line) {
  // The first test must come before the subtraction, which would wrap for a number above the
  // base's window.
  if (number < base.line_offset || number - base.line_offset >= base.lines.size()) return false;
  return base.lines[number - base.line_offset] == line;
}

// One body for both writer types, so the compact text and the documents keep the same members in
// the same order.
template <typename Writer>
void write_changes(Writer& out, const TerminalViewChanges& changes) {
  out.begin_object();
  out.key("type");
  out.string("view_changes");
  out.key("changed");
  out.begin_array();
  for (const auto& [first, end] : changes.changed) {
    out.begin_array();
    out.unsigned_integer(first);
    out.unsigned_integer(end);
    out.end_array();
  }
  out.end_array();
  out.key("line_count");
  out.unsigned_integer(changes.line_count);
  if (changes.lines_dropped != 0) {
    out.key("lines_dropped");
    out.unsigned_integer(changes.lines_dropped);
  }
  out.key("view");
  write_json(out, changes.view, LineForm::runs);
  out.end_object();
}

template <typename Writer>
void write_view(Writer& out, const TerminalSnapshot& view) {
  out.begin_object();
  out.key("type");
  out.string("view");
  out.key("view");
  write_json(out, view, LineForm::runs);
  out.end_object();
}

}  // namespace

std::optional<TerminalViewChanges> terminal_view_changes(const TerminalSnapshot& base,
                                                         const TerminalSnapshot& next) {
  // The view's text is written as its lines', the changed ones.
  TerminalViewChanges changes{.view = without_lines(next),
                              .changed = {},
                              .line_count = next.lines.size(),
                              .lines_dropped = next.lines_dropped - base.lines_dropped};
  // A count that fell or numbers past the largest belong to no history the
  // base shows: every line goes.
  const std::uint64_t last = next.line_offset + next.lines.size();
  // The dropped difference is unsigned and wraps when the count fell, so it is used only once this
  // holds. The other two tests keep the sums of offset, place and dropped lines below from
  // overflowing.
  const bool numbered_alike = next.lines_dropped >= base.lines_dropped && last >= next.line_offset &&
                              changes.lines_dropped <= std::numeric_limits<std::uint64_t>::max() - last;
  if (!numbered_alike) changes.lines_dropped = 0;
  changes.view.plain_text.clear();
  for (std::uint64_t place = 0; place < next.lines.size(); ++place) {
    const SnapshotLine& line = next.lines[place];
    if (numbered_alike && base_holds(base, next.line_offset + place + changes.lines_dropped, line)) {
      continue;
    }
    // Adjacent places extend the last range: places 4, 5 and 7 become [4, 6) and [7, 8).
    if (!changes.changed.empty() && changes.changed.back().second == place) {
      ++changes.changed.back().second;
    } else {
      changes.changed.emplace_back(place, place + 1);
    }
    changes.view.lines.push_back(line);
  }
  // A window that only lost lines at its end has no changed places, hence the size test; a moved
  // cursor or a new title shows in the comparison without lines.
  if (changes.changed.empty() && next.lines.size() == base.lines.size() &&
      without_lines(next) == without_lines(base)) {
    return std::nullopt;
  }
  return changes;
}

TerminalViewChanges no_view_changes(const TerminalSnapshot& view) {
  TerminalViewChanges changes{.view = without_lines(view), .changed = {}, .line_count = view.lines.size()};
  changes.view.plain_text.clear();
  return changes;
}

std::string view_message_text(const TerminalSnapshot& view) {
  std::string text;
  CompactJsonWriter out(text);
  write_view(out, view);
  return text;
}

std::string view_changes_message_text(const TerminalViewChanges& changes) {
  std::string text;
  CompactJsonWriter out(text);
  write_changes(out, changes);
  return text;
}

std::string no_view_changes_message_text(const TerminalSnapshot& view) {
  return view_changes_message_text(no_view_changes(view));
}

std::optional<std::string> view_changes_message_between(const TerminalSnapshot& base,
                                                        const TerminalSnapshot& next) {
  const auto changes = terminal_view_changes(base, next);
  if (!changes) return std::nullopt;
  if (every_line_changed(*changes)) return std::string();
  return view_changes_message_text(*changes);
}

// Also true for a window of no lines, as 0 equals 0.
bool every_line_changed(const TerminalViewChanges& changes) {
  return changes.view.lines.size() == changes.line_count;
}

void write_view_message(JsonWriter& out, const TerminalSnapshot& view) { write_view(out, view); }

void write_view_changes_message(JsonWriter& out, const TerminalViewChanges& changes) {
  write_changes(out, changes);
}

}  // namespace brovanthe
