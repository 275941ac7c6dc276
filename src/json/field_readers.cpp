/*
 * Reads texts, booleans, 64-bit integers and enumeration names from JSON text or from a parsed
 * nlohmann::json value. The text overloads peek at the next token, then consume it through the
 * JsonReader, which keeps the error; the value overloads fill the caller's JsonError through
 * fail(). A 64-bit integer of the wrong sign or size is an invalid value, while a double is an
 * invalid type. Both enumeration readers leave the name to match_enum_name, so an unknown name is
 * worded alike from either source.
 */
#include "json/field_readers.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "json/value_description.h"

namespace brovanthe {

namespace {

JsonError data_error(std::string message) { return JsonError(JsonErrorCategory::data, std::move(message)); }

// Returns false so that a reader can store the error and leave in one return statement.
bool fail(JsonError& error, std::string message) {
  error = data_error(std::move(message));
  return false;
}

// Kept unsigned so that it compares with a std::uint64_t without a sign conversion:
// 9223372036854775807 passes, 9223372036854775808 does not.
constexpr std::uint64_t kLargestSigned = std::numeric_limits<std::int64_t>::max();

}  // namespace

bool read_json(JsonReader& in, std::string& out) {
  if (in.peek() != JsonToken::string) return in.fail_invalid_type("a string");
  return in.read_string(out);
}

bool read_json(const nlohmann::json& value, std::string& out, JsonError& error) {
  if (!value.is_string()) return fail(error, invalid_type_message(describe_value(value), "a string"));
  out = value.get_ref<const std::string&>();
  return true;
}

bool read_json(JsonReader& in, bool& out) {
  const JsonToken token = in.peek();
  if (token != JsonToken::literal_true && token != JsonToken::literal_false) {
    return in.fail_invalid_type("a boolean");
  }
  // peek() judges by the first letter alone, so `out` is set before read_literal() has checked the
  // rest of the word. Callers must not use `out` when the result is false.
  out = token == JsonToken::literal_true;
  return in.read_literal();
}

bool read_json(const nlohmann::json& value, bool& out, JsonError& error) {
  if (!value.is_boolean()) return fail(error, invalid_type_message(describe_value(value), "a boolean"));
  out = value.get<bool>();
  return true;
}

bool read_json(JsonReader& in, std::uint64_t& out) {
  if (in.peek() != JsonToken::number) return in.fail_invalid_type("usize");
  JsonNumber number;
  if (!in.read_number(number)) return false;
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      out = number.unsigned_value;
      return true;
    case JsonNumber::Kind::signed_integer:
      return in.fail_data(invalid_value_message(describe_number(number), "usize"));
    // Whole doubles are refused too: 3.0 arrives as floating, and so does 18446744073709551616,
    // which is 2^64 and fits no 64-bit integer.
    case JsonNumber::Kind::floating:
      break;
  }
  return in.fail_data(invalid_type_message(describe_number(number), "usize"));
}

bool read_json(const nlohmann::json& value, std::uint64_t& out, JsonError& error) {
  // This test has to come first, because is_number_integer() is true for unsigned numbers as well.
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
    return true;
  }
  // A document built in code from a signed C++ integer stores even a positive number as signed, so
  // 5 can arrive here and is accepted; -5 is an invalid value.
  if (value.is_number_integer()) {
    const auto signed_value = value.get<std::int64_t>();
    if (signed_value >= 0) {
      out = static_cast<std::uint64_t>(signed_value);
      return true;
    }
    return fail(error, invalid_value_message(describe_value(value), "usize"));
  }
  return fail(error, invalid_type_message(describe_value(value), "usize"));
}

bool read_json(JsonReader& in, std::int64_t& out) {
  if (in.peek() != JsonToken::number) return in.fail_invalid_type("i64");
  JsonNumber number;
  if (!in.read_number(number)) return false;
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      // Without this check the cast below would turn 2^63 into a negative amount.
      if (number.unsigned_value > kLargestSigned) {
        return in.fail_data(invalid_value_message(describe_number(number), "i64"));
      }
      out = static_cast<std::int64_t>(number.unsigned_value);
      return true;
    case JsonNumber::Kind::signed_integer:
      out = number.signed_value;
      return true;
    case JsonNumber::Kind::floating:
      break;
  }
  return in.fail_data(invalid_type_message(describe_number(number), "i64"));
}

bool read_json(const nlohmann::json& value, std::int64_t& out, JsonError& error) {
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > kLargestSigned)
      return fail(error, invalid_value_message(describe_value(value), "i64"));
    out = static_cast<std::int64_t>(unsigned_value);
    return true;
  }
  // Unsigned storage was dealt with above, so the number is held as std::int64_t and needs no
  // range check.
  if (value.is_number_integer()) {
    out = value.get<std::int64_t>();
    return true;
  }
  return fail(error, invalid_type_message(describe_value(value), "i64"));
}

// Compares exactly, case included, and takes the first match. `index` is left alone when no name
// matches, and `error_message` is left alone when one does.
bool match_enum_name(std::string_view given, const std::string_view* names, std::size_t count,
                     std::size_t& index, std::string& error_message) {
  for (std::size_t i = 0; i < count; ++i) {
    if (names[i] == given) {
      index = i;
      return true;
    }
  }
  error_message = unknown_variant_message(given, names, count);
  return false;
}

bool read_enum_name(JsonReader& in, const std::string_view* names, std::size_t count, std::size_t& index) {
  std::string name;
  std::string message;
  switch (in.peek()) {
    case JsonToken::string:
      if (!in.read_string(name)) return false;
      // fail_data() returns false, so the message is stored only when the match has failed.
      return match_enum_name(name, names, count, index, message) || in.fail_data(std::move(message));
    case JsonToken::object: {
      if (!in.begin_object()) return false;
      // Checked before next_member() so that an empty object or a key that is no string gets the
      // error for a variant identifier; it also means that Step::end cannot come back below.
      if (in.peek() != JsonToken::string) return in.fail_invalid_type("variant identifier");
      if (in.next_member(true, name) == JsonReader::Step::failed) return false;
      if (!match_enum_name(name, names, count, index, message)) return in.fail_data(std::move(message));
      // next_member() has already passed the colon, so the next token is the value. For {"a":null}
      // the name is matched first, then the null is read and the brace closed.
      if (in.peek() != JsonToken::literal_null) return in.fail_invalid_type("unit");
      return in.read_literal() && in.close_variant_object();
    }
    case JsonToken::end_of_text:
      return in.fail_invalid_type("");  // reports the end of the text
    default:
      return in.fail_syntax("expected value");
  }
}

bool read_enum_name(const nlohmann::json& value, const std::string_view* names, std::size_t count,
                    std::size_t& index, JsonError& error) {
  std::string message;
  if (value.is_string()) {
    return match_enum_name(value.get_ref<const std::string&>(), names, count, index, message) ||
           fail(error, std::move(message));
  }
  if (!value.is_object()) return fail(error, invalid_type_message(describe_value(value), "string or map"));
  if (value.size() != 1) return fail(error, invalid_value_message(kMapDescription, "map with a single key"));
  // The size check above guarantees that begin() points at a member.
  const auto& [name, unit] = *value.get_ref<const nlohmann::json::object_t&>().begin();
  if (!match_enum_name(name, names, count, index, message)) return fail(error, std::move(message));
  if (unit.is_null() || (unit.is_object() && unit.empty())) return true;
  return fail(error, invalid_type_message(describe_value(unit), "unit"));
}

}  // namespace brovanthe
