#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_error.h"
#include "json/json_reader.h"
#include "json/json_value_access.h"

namespace brovanthe {

// Field readers: one pair per field type, from text (errors land in the reader, with position) and
// from a generic value (errors land in `error`, without position). Protocol types add their own
// pairs beside themselves, found by argument-dependent lookup. Each returns false on error.

// Texts: a JSON string only ("a string").
bool read_json(JsonReader& in, std::string& out);
bool read_json(const nlohmann::json& value, std::string& out, JsonError& error);

// Flags: true or false ("a boolean").
bool read_json(JsonReader& in, bool& out);
bool read_json(const nlohmann::json& value, bool& out, JsonError& error);

// Unsigned counts: an integer from 0 to 2^64-1 ("usize").
bool read_json(JsonReader& in, std::uint64_t& out);
bool read_json(const nlohmann::json& value, std::uint64_t& out, JsonError& error);

// Signed amounts: an integer from -2^63 to 2^63-1 ("i64").
bool read_json(JsonReader& in, std::int64_t& out);
bool read_json(const nlohmann::json& value, std::int64_t& out, JsonError& error);

// Optional values: absent (left to the record reader), null, or the value.
template <typename T>
bool read_json(JsonReader& in, std::optional<T>& out) {
  if (in.peek() == JsonToken::literal_null) {
    out.reset();
    return in.read_literal();
  }
  return read_json(in, out.emplace());
}

template <typename T>
bool read_json(const nlohmann::json& value, std::optional<T>& out, JsonError& error) {
  if (json_is_null(value)) {
    out.reset();
    return true;
  }
  return read_json(value, out.emplace(), error);
}

// Enumerations of names, as an index into `names` (in declared order).
//
// From text: a name string, or an object whose single member has a name as key and null as value.
// A number, boolean, null, array, empty object or second member is a syntax fault, "expected value".
bool read_enum_name(JsonReader& in, const std::string_view* names, std::size_t count, std::size_t& index);
// From a generic value: a name string, or an object with a single member whose key is a name and
// whose value is null or an empty object ("map with a single key", "unit", "string or map").
bool read_enum_name(const nlohmann::json& value, const std::string_view* names, std::size_t count,
                    std::size_t& index, JsonError& error);
// The name alone, already read as a string: "unknown variant" when it is none of them.
bool match_enum_name(std::string_view given, const std::string_view* names, std::size_t count,
                     std::size_t& index, std::string& error_message);

}  // namespace brovanthe
