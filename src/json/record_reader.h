#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/field_readers.h"
#include "json/json_error.h"
#include "json/json_reader.h"
#include "json/json_value_access.h"
#include "json/value_description.h"

namespace brovanthe {

// Declarative record reading. A record type lists its fields once, in declared order:
//
//   inline constexpr auto kPickRequestShape = json_record<DesktopPickRequest>(
//       "struct DesktopPickRequest", json_field<&DesktopPickRequest::target>("target"),
//       json_field<&DesktopPickRequest::current_cwd>("current_cwd"));
//
// and reads itself with read_record(reader, kPickRequestShape, record) from text or
// read_record(value, kPickRequestShape, record, error) from a generic value. A field is required
// unless its type is std::optional or it is declared with json_defaulted_field, which keeps the
// record's own initial value when the field is absent, even from the end of the array form. Each
// field's type needs a read_json pair (field_readers.h).

template <typename Record>
struct JsonField {
  std::string_view key;
  bool required;
  // Absent from the object form or from the end of the array form, it keeps its initial value.
  bool defaulted;
  bool (*from_text)(JsonReader& in, Record& record);
  bool (*from_value)(const nlohmann::json& value, Record& record, JsonError& error);
};

template <typename Record, std::size_t N>
struct JsonRecordShape {
  // What the record is called when the document is of the wrong kind: "struct DesktopPickRequest".
  std::string_view expected;
  std::array<JsonField<Record>, N> fields;

  // What too short an array form is told: "struct DesktopPickRequest with 2 elements".
  std::string length_expected() const { return record_with_elements(expected, N); }

  // Whether an array form that ends before field `first` is complete.
  bool rest_defaulted(std::size_t first) const {
    for (std::size_t i = first; i < N; ++i) {
      if (!fields[i].defaulted) return false;
    }
    return true;
  }

  std::size_t find(std::string_view key) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].key == key) return i;
    }
    return N;
  }
};

namespace json_detail {
template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
template <typename C, typename M>
C record_of(M C::*);
template <typename C, typename M>
M member_of(M C::*);
}  // namespace json_detail

template <auto Member>
constexpr auto json_field(std::string_view key, bool defaulted = false) {
  using Record = decltype(json_detail::record_of(Member));
  using Value = decltype(json_detail::member_of(Member));
  return JsonField<Record>{key, !defaulted && !json_detail::is_optional<Value>::value, defaulted,
                           [](JsonReader& in, Record& record) { return read_json(in, record.*Member); },
                           [](const nlohmann::json& value, Record& record, JsonError& error) {
                             return read_json(value, record.*Member, error);
                           }};
}

template <auto Member>
constexpr auto json_defaulted_field(std::string_view key) {
  return json_field<Member>(key, true);
}

template <typename Record, typename... Fields>
constexpr auto json_record(std::string_view expected, Fields... fields) {
  return JsonRecordShape<Record, sizeof...(Fields)>{expected, {fields...}};
}

// How an array form with more values than fields is refused when read from generic values: inside a
// message whose content was taken in first ("invalid length 3, expected 2 elements in sequence"), or
// as a value read straight ("invalid length 3, expected fewer elements in array").
enum class SurplusElements { in_sequence, fewer_in_array };

// The object form from members: exact keys, unknown ones skipped, a repeated field refused, then
// the first absent required field refused. `out` starts default-constructed.
template <typename Record, std::size_t N>
bool read_record_members(std::span<const JsonMember> members, const JsonRecordShape<Record, N>& shape,
                         Record& out, JsonError& error) {
  std::array<bool, N> seen{};
  for (const JsonMember& member : members) {
    const std::size_t i = shape.find(member.key);
    if (i == N) continue;
    if (seen[i]) {
      error = JsonError(JsonErrorCategory::data, duplicate_field_message(member.key));
      return false;
    }
    seen[i] = true;
    if (!shape.fields[i].from_value(*member.value, out, error)) {
      error.prefix_key(member.key);
      return false;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i] && shape.fields[i].required) {
      error = JsonError(JsonErrorCategory::data, missing_field_message(shape.fields[i].key));
      return false;
    }
  }
  return true;
}

// The array form from elements: every field's value in declared order. `length` is the array's
// length; of the elements past the fields, which are only counted, none need be given.
template <typename Record, std::size_t N>
bool read_record_elements(std::span<const nlohmann::json* const> elements, std::size_t length,
                          const JsonRecordShape<Record, N>& shape, Record& out, JsonError& error,
                          SurplusElements surplus) {
  for (std::size_t i = 0; i < N; ++i) {
    if (i == length) {
      if (shape.rest_defaulted(i)) return true;
      error = JsonError(JsonErrorCategory::data, invalid_length_message(i, shape.length_expected()));
      return false;
    }
    if (!shape.fields[i].from_value(*elements[i], out, error)) {
      error.prefix_index(i);
      return false;
    }
  }
  if (length > N) {
    const std::string expected = surplus == SurplusElements::in_sequence
                                     ? elements_in_sequence(N)
                                     : std::string("fewer elements in array");
    error = JsonError(JsonErrorCategory::data, invalid_length_message(length, expected));
    return false;
  }
  return true;
}

// A record straight from a generic value: object or array form (members in ascending key order).
template <typename Record, std::size_t N>
bool read_record(const nlohmann::json& value, const JsonRecordShape<Record, N>& shape, Record& out,
                 JsonError& error) {
  if (json_is_object(value)) return read_record_members(json_members(value), shape, out, error);
  if (json_is_array(value)) {
    const std::vector<const nlohmann::json*> elements = json_elements(value);
    return read_record_elements(elements, elements.size(), shape, out, error,
                                SurplusElements::fewer_in_array);
  }
  error = JsonError(JsonErrorCategory::data, invalid_type_message(describe_value(value), shape.expected));
  return false;
}

// A record straight from text, members in document order. Values of unknown members are checked
// and skipped at any depth. A surplus array value is "trailing characters" ("trailing comma" before
// the closing bracket). Errors inside a member or element carry its path.
template <typename Record, std::size_t N>
bool read_record(JsonReader& in, const JsonRecordShape<Record, N>& shape, Record& out) {
  switch (in.peek()) {
    case JsonToken::object: {
      if (!in.begin_object()) return false;
      std::array<bool, N> seen{};
      std::string key;
      for (bool first = true;; first = false) {
        const JsonReader::Step step = in.next_member(first, key);
        if (step == JsonReader::Step::failed) return false;
        if (step == JsonReader::Step::end) break;
        const std::size_t i = shape.find(key);
        if (i < N && seen[i]) return in.fail_data(duplicate_field_message(key));
        const bool read = i == N ? in.skip_value() : shape.fields[i].from_text(in, out);
        if (!read) {
          in.error().prefix_key(key);
          return false;
        }
        if (i < N) seen[i] = true;
      }
      for (std::size_t i = 0; i < N; ++i) {
        if (!seen[i] && shape.fields[i].required)
          return in.fail_data(missing_field_message(shape.fields[i].key));
      }
      return true;
    }
    case JsonToken::array: {
      if (!in.begin_array()) return false;
      for (std::size_t i = 0; i < N; ++i) {
        const JsonReader::Step step = in.next_element(i == 0);
        if (step == JsonReader::Step::failed) return false;
        if (step == JsonReader::Step::end) {
          if (shape.rest_defaulted(i)) return true;
          return in.fail_data(invalid_length_message(i, shape.length_expected()));
        }
        if (!shape.fields[i].from_text(in, out)) {
          in.error().prefix_index(i);
          return false;
        }
      }
      return in.end_fixed_array();
    }
    default:
      return in.fail_invalid_type(shape.expected);
  }
}

}  // namespace brovanthe
