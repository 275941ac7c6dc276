#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

#include "json/json_number.h"

namespace brovanthe {

// One member of an object as a record reader meets it: in document order from text (where a key
// may repeat) or in ascending key order from a generic value.
struct JsonMember {
  std::string_view key;
  const nlohmann::json* value;
};

// Small accessors so that headers can walk generic values without the library's full header.
bool json_is_null(const nlohmann::json& value);
bool json_is_object(const nlohmann::json& value);
bool json_is_array(const nlohmann::json& value);
// An object's members in its (ascending) key order; empty for anything else.
std::vector<JsonMember> json_members(const nlohmann::json& object);
// An array's elements in order; empty for anything else.
std::vector<const nlohmann::json*> json_elements(const nlohmann::json& array);
// A number as a generic value of its kind: unsigned, signed or floating.
nlohmann::json json_value_of(const JsonNumber& number);

}  // namespace brovanthe
