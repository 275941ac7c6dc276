/*
 * Reads a terminal target from TOML, either as a plain string or as a table whose single key is
 * the name, and writes it as a string. Both reading forms end in the same name lookup, so they
 * accept the same names and give the same error for an unknown one. Failures come back as messages
 * in the Result.
 */
#include "shared/protocol/toml/terminal_target_toml.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <array>
#include <sstream>
#include <string>

#include "shared/protocol/json/json_error.h"

namespace brovanthe {

namespace {

Result<TerminalTarget> target_named(std::string_view name) {
  std::array<std::string_view, kAllTerminalTargets.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i] = target_name(kAllTerminalTargets[i]);
    if (names[i] == name) return kAllTerminalTargets[i];
  }
  // Reached only after the loop has filled every slot, so the message can list all the names.
  return Error(unknown_variant_message(name, names.data(), names.size()));
}

// Scalars count as not empty, so a target key set to 1 is refused while {} and [] pass.
bool is_empty_container(const toml::node& node) {
  if (const toml::table* table = node.as_table()) return table->empty();
  if (const toml::array* array = node.as_array()) return array->empty();
  return false;
}

}  // namespace

Result<TerminalTarget> read_terminal_target_toml(const toml::node& node) {
  if (const toml::value<std::string>* name = node.as_string()) return target_named(name->get());
  const toml::table* table = node.as_table();
  if (table == nullptr) {
    std::ostringstream kind;
    kind << node.type();
    return Error(
        fmt::format("invalid type: {}, expected a target name or a table with a single key", kind.str()));
  }
  if (table->size() != 1) {
    return Error(
        fmt::format("invalid target table with {} keys, expected a table with a single key", table->size()));
  }
  // The iterator owns the pair it hands out, so it must outlive the binding.
  const auto only_member = table->begin();
  const auto& [key, value] = *only_member;
  Result<TerminalTarget> target = target_named(key.str());
  if (!target) return target;
  if (!is_empty_container(value)) {
    return Error(fmt::format("invalid value under target `{}`, expected an empty table or array", key.str()));
  }
  return target;
}

void write_terminal_target_toml(toml::table& table, std::string_view key, TerminalTarget target) {
  // Replaces a value already under the key.
  table.insert_or_assign(key, std::string(target_name(target)));
}

}  // namespace brovanthe
