/*
 * Implements the accessors that let record readers walk generic values, as flat lists that borrow
 * from the value instead of copying it.
 */
#include "json/json_value_access.h"

#include <nlohmann/json.hpp>

namespace brovanthe {

bool json_is_null(const nlohmann::json& value) { return value.is_null(); }
bool json_is_object(const nlohmann::json& value) { return value.is_object(); }
bool json_is_array(const nlohmann::json& value) { return value.is_array(); }

// Keys and pointers refer into `object`, which must outlive the list and stay unchanged while it
// is used.
std::vector<JsonMember> json_members(const nlohmann::json& object) {
  std::vector<JsonMember> members;
  if (!object.is_object()) return members;
  const auto& map = object.get_ref<const nlohmann::json::object_t&>();
  members.reserve(map.size());
  for (const auto& [key, value] : map) members.push_back({key, &value});
  return members;
}

// An empty result does not tell an empty array from another kind; read_record() checks
// json_is_array() first.
std::vector<const nlohmann::json*> json_elements(const nlohmann::json& array) {
  std::vector<const nlohmann::json*> elements;
  if (!array.is_array()) return elements;
  const auto& items = array.get_ref<const nlohmann::json::array_t&>();
  elements.reserve(items.size());
  for (const nlohmann::json& item : items) elements.push_back(&item);
  return elements;
}

// The C++ type returned fixes the stored number kind, which write_json() later switches on.
nlohmann::json json_value_of(const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      return number.unsigned_value;
    case JsonNumber::Kind::signed_integer:
      return number.signed_value;
    case JsonNumber::Kind::floating:
      return number.floating_value;
  }
  return nullptr;
}

}  // namespace brovanthe
