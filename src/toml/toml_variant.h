#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "base/result.h"

// toml++ 3's own name, declared here so that its header stays in the .cpp files that use it.
namespace toml {
inline namespace v3 {
class node;
}  // namespace v3
}  // namespace toml

namespace brovanthe {

// How a file refuses a variant it cannot read; each reader words its own errors.
struct TomlVariantRefusals {
  // The node is neither a string nor a table.
  std::function<Error()> not_name_or_table;
  // The table does not hold exactly one key.
  std::function<Error(std::size_t key_count)> not_one_key;
  // The string, or the table's one key, is not among the names.
  std::function<Error(std::string_view name)> unknown_name;
  // A known name holds something other than an empty table or array.
  std::function<Error(std::string_view name, const toml::node& value)> value_under_name;
};

// An enumerated value in TOML: its name as a string, or a table whose one key is the name and holds an
// empty table or array. Returns the name's index in `names`. An unknown name is refused before what it
// holds is looked at.
Result<std::size_t> read_toml_variant(const toml::node& node, std::span<const std::string_view> names,
                                      const TomlVariantRefusals& refusals);

}  // namespace brovanthe
