/*
 * Converts a terminal target between its enum value and its name in TOML: reading hands the node
 * to the shared variant reader with the list of names and the wording of each refusal, then turns
 * the index it gets back into a target; writing stores the name as a string.
 */
#include "protocol/toml/terminal_target_toml.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

#include "json/json_error.h"
#include "toml/toml_variant.h"

namespace brovanthe {

Result<TerminalTarget> read_terminal_target_toml(const toml::node& node) {
  // Same order as kAllTerminalTargets, so one index serves both arrays; the names are also listed
  // in the unknown-name message.
  std::array<std::string_view, kAllTerminalTargets.size()> names{};
  std::transform(kAllTerminalTargets.begin(), kAllTerminalTargets.end(), names.begin(), target_name);
  Result<std::size_t> index = read_toml_variant(
      node, names,
      {
          .not_name_or_table =
              [&] {
                // toml++ prints a node type through its stream operator, hence the string stream
                // before formatting.
                std::ostringstream kind;
                kind << node.type();
                return Error(fmt::format(
                    "invalid type: {}, expected a target name or a table with a single key", kind.str()));
              },
          .not_one_key =
              [](std::size_t key_count) {
                return Error(fmt::format(
                    "invalid target table with {} keys, expected a table with a single key", key_count));
              },
          .unknown_name =
              [&](std::string_view name) {
                return Error(unknown_variant_message(name, names.data(), names.size()));
              },
          .value_under_name =
              [](std::string_view name, const toml::node&) {
                return Error(
                    fmt::format("invalid value under target `{}`, expected an empty table or array", name));
              },
      });
  if (!index) return std::move(index).error();
  return kAllTerminalTargets[*index];
}

void write_terminal_target_toml(toml::table& table, std::string_view key, TerminalTarget target) {
  // Replaces a value already under the key, so a target read in table form is written back as a
  // string.
  table.insert_or_assign(key, std::string(target_name(target)));
}

}  // namespace brovanthe
