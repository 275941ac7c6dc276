/*
 * Reads an enumerated value written either as a string or as a one-key table, and turns its name
 * into an index. Both forms share one name lookup, and each refusal's wording comes from the
 * caller's callbacks.
 */
#include "toml/toml_variant.h"

#include <toml++/toml.h>

#include <algorithm>

namespace brovanthe {
namespace {

bool is_empty_table_or_array(const toml::node& node) {
  if (const toml::table* table = node.as_table()) return table->empty();
  if (const toml::array* array = node.as_array()) return array->empty();
  return false;
}

Result<std::size_t> index_of(std::span<const std::string_view> names, std::string_view name,
                             const TomlVariantRefusals& refusals) {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return refusals.unknown_name(name);
  // The position in `names` is the result, so with names "a", "b" and "c", "b" gives 1; of
  // duplicates, the first wins.
  return static_cast<std::size_t>(found - names.begin());
}

}  // namespace

Result<std::size_t> read_toml_variant(const toml::node& node, std::span<const std::string_view> names,
                                      const TomlVariantRefusals& refusals) {
  if (const toml::value<std::string>* name = node.as_string()) return index_of(names, name->get(), refusals);
  const toml::table* table = node.as_table();
  if (table == nullptr) return refusals.not_name_or_table();
  // Checked before begin() is dereferenced, which an empty table would not allow.
  if (table->size() != 1) return refusals.not_one_key(table->size());
  // The iterator owns the key-value pair that it hands out: keep it alive.
  const auto only_entry = table->begin();
  const auto& [key, value] = *only_entry;
  Result<std::size_t> index = index_of(names, key.str(), refusals);
  // Testing the index first lets an unknown name's error stand, whatever value it holds.
  if (index && !is_empty_table_or_array(value)) return refusals.value_under_name(key.str(), value);
  return index;
}

}  // namespace brovanthe
