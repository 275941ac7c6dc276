/*
 * Writes session ids as JSON strings and reads them back, from text or from a parsed value. Both
 * readers leave the accepted forms to SessionId::parse and word their failures alike.
 */
#include "protocol/session_id_json.h"

#include <nlohmann/json.hpp>

#include "json/value_description.h"

namespace brovanthe {

namespace {

constexpr std::string_view kExpected = "a formatted UUID string";

std::string parse_failure(const Error& error) { return "UUID parsing failed: " + error.message(); }

}  // namespace

void write_json(JsonWriter& out, const SessionId& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  char text[36];
  std::size_t at = 0;
  for (std::size_t i = 0; i < id.bytes.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, which puts them at 8, 13, 18 and 23 in the text.
    // With the 32 digits they fill the buffer exactly, with no terminator.
    if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
    text[at++] = kHex[id.bytes[i] >> 4];
    text[at++] = kHex[id.bytes[i] & 0xF];
  }
  out.string(std::string_view(text, sizeof text));
}

bool read_json(JsonReader& in, SessionId& out) {
  // The type is checked first so that the error names the expected form.
  if (in.peek() != JsonToken::string) return in.fail_invalid_type(kExpected);
  std::string text;
  if (!in.read_string(text)) return false;
  Result<SessionId> id = SessionId::parse(text);
  if (!id) return in.fail_data(parse_failure(id.error()));
  out = *id;
  return true;
}

bool read_json(const nlohmann::json& value, SessionId& out, JsonError& error) {
  if (!value.is_string()) {
    error = JsonError(JsonErrorCategory::data, invalid_type_message(describe_value(value), kExpected));
    return false;
  }
  Result<SessionId> id = SessionId::parse(value.get_ref<const std::string&>());
  if (!id) {
    error = JsonError(JsonErrorCategory::data, parse_failure(id.error()));
    return false;
  }
  // Assigned only once parsing succeeded, so a failure leaves `out` unchanged.
  out = *id;
  return true;
}

}  // namespace brovanthe
