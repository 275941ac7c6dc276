/*
 * Converts the desktop state to TOML text and back. The writer assembles the text by hand in a
 * fixed order, leaving only the quoting to toml++, while the reader parses the whole document and
 * then checks it record by record. Reading is all or nothing: the first value of a wrong type ends
 * it with an error that names the place. Missing sections keep their defaults, and unknown keys in
 * tables are ignored.
 */
#include "app/history/desktop_state_toml.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <cstdint>
#include <limits>
#include <sstream>

#include "base/utf8_text.h"
#include "protocol/toml/terminal_target_toml.h"

namespace brovanthe {
namespace {

// ---- writing ----

// A TOML basic string, in toml++'s escaping; text outside ASCII stays as it is.
void append_string(std::string& out, std::string_view text) {
  // Multi-line strings are not among the flags, so a line break in the text is written as an
  // escape and the value stays on one line.
  std::ostringstream quoted;
  quoted << toml::toml_formatter{toml::value<std::string>(std::string(text)),
                                 toml::format_flags::allow_unicode_strings};
  out += quoted.str();
}

// The key is written without quotes and must therefore be a valid bare key.
void append_string_key(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += " = ";
  append_string(out, value);
  out += '\n';
}

// TOML integers are signed: a larger value could never be read back.
void append_integer_key(std::string& out, std::string_view key, std::uint64_t value) {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // For example, 18446744073709551615 is written as 9223372036854775807, the largest value
  // read_unsigned can get back.
  out += fmt::format("{} = {}\n", key, std::min(value, kLargest));
}

// ---- reading ----

Error refusal(const toml::source_region& where, std::string_view problem) {
  // Gives the place in the document, so that the log line about an unusable file points to the
  // spot.
  return Error(fmt::format("{} at line {}, column {}", problem, where.begin.line, where.begin.column));
}

Error refusal(const toml::node& node, std::string_view problem) { return refusal(node.source(), problem); }

// A record's fields, given as a table (by key) or as an array of values (by position).
class RecordFields {
 public:
  static Result<RecordFields> of(const toml::node& node, std::string_view record) {
    if (node.is_table() || node.is_array()) return RecordFields(node);
    return refusal(node, fmt::format("invalid type for {}, expected a table or an array", record));
  }

  // Returns null for a missing field in either form and leaves it to the caller whether that is an
  // error. `upgrade = [20000]` reads like a table with `last_prompt_epoch_day = 20000`, as that
  // field has position 0. Values beyond the known positions are ignored.
  const toml::node* field(std::size_t position, std::string_view key) const {
    if (const auto* table = node_->as_table()) return table->get(key);
    // The factory let only tables and arrays through, so this cast cannot give null.
    const auto& array = *node_->as_array();
    return position < array.size() ? array.get(position) : nullptr;
  }

  const toml::node& node() const { return *node_; }

 private:
  explicit RecordFields(const toml::node& node) : node_(&node) {}
  // Not owned: the parsed document must outlive this object and the fields it hands out.
  const toml::node* node_;
};

Result<std::string> read_string(const toml::node& node, std::string_view key) {
  if (const auto* text = node.as_string()) return text->get();
  return refusal(node, fmt::format("invalid type for `{}`, expected a string", key));
}

Result<std::uint64_t> read_unsigned(const toml::node& node, std::string_view key) {
  // Null for a float as well, so 1.0 is refused just like a string.
  const auto* number = node.as_integer();
  if (number == nullptr || number->get() < 0) {
    return refusal(node, fmt::format("invalid value for `{}`, expected an integer of 0 or more", key));
  }
  return static_cast<std::uint64_t>(number->get());
}

// The field that must be there.
Result<const toml::node*> required(const RecordFields& fields, std::size_t position, std::string_view key) {
  // A successful result is never a null pointer, which is why callers dereference it without a
  // check.
  const auto* value = fields.field(position, key);
  if (value == nullptr) return refusal(fields.node(), fmt::format("missing field `{}`", key));
  return value;
}

Result<std::string> required_string(const RecordFields& fields, std::size_t position, std::string_view key) {
  auto value = required(fields, position, key);
  if (!value) return std::move(value).error();
  return read_string(**value, key);
}

// Reads the five fields in the order of their positions, so the first one at fault is the one
// reported. All of them must be there; an entry without a resume id still needs the field, with an
// empty string. The positions belong to the file format: changing one would misread entries given
// as arrays.
Result<PathHistoryEntry> read_entry(const toml::node& node) {
  auto fields = RecordFields::of(node, "a path history entry");
  if (!fields) return std::move(fields).error();
  auto entry_id = required_string(*fields, 0, "entry_id");
  if (!entry_id) return std::move(entry_id).error();
  auto path = required_string(*fields, 1, "path");
  if (!path) return std::move(path).error();
  auto time = required(*fields, 2, "last_access_epoch_secs");
  if (!time) return std::move(time).error();
  auto seconds = read_unsigned(**time, "last_access_epoch_secs");
  if (!seconds) return std::move(seconds).error();
  auto target_node = required(*fields, 3, "last_target");
  if (!target_node) return std::move(target_node).error();
  auto target = read_terminal_target_toml(**target_node);
  // The error is built anew to add the place of the value in the document.
  if (!target) return refusal(**target_node, target.error().message());
  auto resume = required_string(*fields, 4, "resume_session_id");
  if (!resume) return std::move(resume).error();
  return PathHistoryEntry{std::move(*entry_id), std::move(*path), *seconds, *target, std::move(*resume)};
}

Result<PathHistory> read_history(const toml::node& node) {
  // Accepts both forms the writer uses, since `[[path_history]]` tables and `path_history = []`
  // each parse as an array.
  const auto* array = node.as_array();
  if (array == nullptr) return refusal(node, "invalid type for `path_history`, expected an array");
  PathHistory history;
  for (const auto& element : *array) {
    auto entry = read_entry(element);
    // One bad entry refuses the whole history, and with it the document, so no entry is lost
    // silently by a later save.
    if (!entry) return std::move(entry).error();
    history.push_back(std::move(*entry));
  }
  return history;
}

// Both fields may be missing, which leaves the list or the active id empty, but one that is there
// must have the right type. The active id is not checked against the list.
Result<WorkspacePersistedState> read_workspace(const toml::node& node) {
  auto fields = RecordFields::of(node, "`workspace`");
  if (!fields) return std::move(fields).error();
  WorkspacePersistedState workspace;
  if (const auto* ids = fields->field(0, "entry_ids")) {
    const auto* array = ids->as_array();
    if (array == nullptr) return refusal(*ids, "invalid type for `entry_ids`, expected an array");
    for (const auto& id : *array) {
      auto text = read_string(id, "entry_ids");
      if (!text) return std::move(text).error();
      workspace.entry_ids.push_back(std::move(*text));
    }
  }
  if (const auto* active = fields->field(1, "active_entry_id")) {
    auto text = read_string(*active, "active_entry_id");
    if (!text) return std::move(text).error();
    workspace.active_entry_id = std::move(*text);
  }
  return workspace;
}

Result<UpgradePersistedState> read_upgrade(const toml::node& node) {
  auto fields = RecordFields::of(node, "`upgrade`");
  if (!fields) return std::move(fields).error();
  UpgradePersistedState upgrade;
  // Without the field the day stays 0.
  if (const auto* day = fields->field(0, "last_prompt_epoch_day")) {
    auto value = read_unsigned(*day, "last_prompt_epoch_day");
    if (!value) return std::move(value).error();
    upgrade.last_prompt_epoch_day = *value;
  }
  return upgrade;
}

}  // namespace

std::string write_desktop_state_toml(const DesktopPersistedState& state) {
  std::string out;
  // Has to stand before the first table header, because a plain key after `[workspace]` would
  // belong to that table.
  if (state.path_history.empty()) out += "path_history = []\n\n";
  for (const auto& entry : state.path_history) {
    // Each header starts a new element of the array, so file order is history order, and the keys
    // up to the next header belong to this entry.
    out += "[[path_history]]\n";
    append_string_key(out, "entry_id", entry.entry_id);
    append_string_key(out, "path", entry.path);
    append_integer_key(out, "last_access_epoch_secs", entry.last_access_epoch_secs);
    append_string_key(out, "last_target", target_name(entry.last_target));
    append_string_key(out, "resume_session_id", entry.resume_session_id);
    out += '\n';
  }
  // Written even when there are no windows, as `entry_ids = []`. Ids a and b give `entry_ids =
  // ["a", "b"]`.
  out += "[workspace]\nentry_ids = [";
  for (std::size_t i = 0; i < state.workspace.entry_ids.size(); ++i) {
    if (i > 0) out += ", ";
    append_string(out, state.workspace.entry_ids[i]);
  }
  out += "]\n";
  // Still part of `[workspace]`, so it must come before the `[upgrade]` header.
  append_string_key(out, "active_entry_id", state.workspace.active_entry_id);
  out += "\n[upgrade]\n";
  append_integer_key(out, "last_prompt_epoch_day", state.upgrade.last_prompt_epoch_day);
  return out;
}

Result<DesktopPersistedState> read_desktop_state_toml(std::string_view text) {
  if (!is_valid_utf8(text)) return Error("the document is not valid UTF-8");
  // Owns all the nodes that the readers below point into; they copy what they keep, so the state
  // returned does not depend on it.
  toml::table root;
  // Turns the parser's exception into an error result with the same wording of the place as the
  // other refusals.
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& error) {
    return refusal(error.source(), error.description());
  }
  DesktopPersistedState state;
  // Each section is optional, so a document with only `[upgrade]` loads with an empty history and
  // no windows.
  if (const auto* history = root.get("path_history")) {
    auto read = read_history(*history);
    if (!read) return std::move(read).error();
    state.path_history = std::move(*read);
  }
  if (const auto* workspace = root.get("workspace")) {
    auto read = read_workspace(*workspace);
    if (!read) return std::move(read).error();
    state.workspace = std::move(*read);
  }
  if (const auto* upgrade = root.get("upgrade")) {
    auto read = read_upgrade(*upgrade);
    if (!read) return std::move(read).error();
    state.upgrade = *read;
  }
  return state;
}

}  // namespace brovanthe
