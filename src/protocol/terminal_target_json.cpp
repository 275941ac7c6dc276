/*
 * Writes a target as its name and reads one back by finding the name's index in a table built in
 * the order of kAllTerminalTargets, so the same index picks the target.
 */
#include "protocol/terminal_target_json.h"

#include <array>

#include "json/field_readers.h"

namespace brovanthe {

namespace {

// The names in declared order: the order of the "unknown variant" listing.
const std::array<std::string_view, kAllTerminalTargets.size()>& target_names() {
  // Built once, on the first call; later calls share the array.
  static const auto names = [] {
    std::array<std::string_view, kAllTerminalTargets.size()> list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = target_name(kAllTerminalTargets[i]);
    return list;
  }();
  return names;
}

}  // namespace

void write_json(JsonWriter& out, TerminalTarget target) { out.string(target_name(target)); }

bool read_json(JsonReader& in, TerminalTarget& out) {
  std::size_t index = 0;
  if (!read_enum_name(in, target_names().data(), target_names().size(), index)) return false;
  // Set only after a match, so a failed read leaves `out` untouched.
  out = kAllTerminalTargets[index];
  return true;
}

bool read_json(const nlohmann::json& value, TerminalTarget& out, JsonError& error) {
  std::size_t index = 0;
  if (!read_enum_name(value, target_names().data(), target_names().size(), index, error)) return false;
  out = kAllTerminalTargets[index];
  return true;
}

}  // namespace brovanthe
