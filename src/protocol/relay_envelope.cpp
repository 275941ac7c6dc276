/*
 * Converts relay frames between text and RelayEnvelope. Reading looks at the first token to choose
 * between the object and the array form; both send each value through read_field, which goes by
 * the field's position in kKeys. Writing has a single path: serialize turns its payload into text
 * and leaves the rest to serialize_with_payload, which emits the object form.
 */
#include "protocol/relay_envelope.h"

#include <array>

#include "json/compact_json_writer.h"
#include "json/document_json_writer.h"
#include "json/field_readers.h"
#include "json/json_error.h"
#include "json/json_reader.h"

namespace brovanthe {

namespace {

constexpr std::string_view kExpected = "struct RelayEnvelope";

// The fields in declared order: the positions of the array form.
constexpr std::array<std::string_view, 4> kKeys = {"type", "from", "to", "payload"};
constexpr std::size_t kTypeField = 0;

// An unknown key gives kKeys.size(), which is 4, so the result must be checked before it is used
// as an index.
std::size_t field_index(std::string_view key) {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) return i;
  }
  return kKeys.size();
}

// The value is read into a local first, so that a JSON null becomes an empty optional instead of
// an optional holding null, and a failed read leaves `out` alone.
bool read_payload(JsonReader& in, std::optional<nlohmann::json>& out) {
  nlohmann::json value;
  if (!in.read_value(value)) return false;
  if (value.is_null()) {
    out.reset();
  } else {
    out = std::move(value);
  }
  return true;
}

// The cases follow the positions in kKeys. The default takes the payload, so a key added to the
// array needs a case of its own here.
bool read_field(JsonReader& in, std::size_t index, RelayEnvelope& out) {
  switch (index) {
    case 0:
      return read_json(in, out.type);
    case 1:
      return read_json(in, out.from);
    case 2:
      return read_json(in, out.to);
    default:
      return read_payload(in, out.payload);
  }
}

bool read_object_form(JsonReader& in, RelayEnvelope& out) {
  if (!in.begin_object()) return false;
  std::array<bool, kKeys.size()> seen{};
  std::string key;
  for (bool first = true;; first = false) {
    const JsonReader::Step step = in.next_member(first, key);
    if (step == JsonReader::Step::failed) return false;
    if (step == JsonReader::Step::end) break;
    const std::size_t i = field_index(key);
    if (i == kKeys.size()) {
      // The value of an unknown key still has to be consumed before the next member can be read.
      if (!in.skip_value(JsonReader::Skip::as_read_value)) return false;
      continue;
    }
    // A known key fails the second time even with an equal value; unknown keys may repeat, as they
    // never reach this check.
    if (seen[i]) return in.fail_data(duplicate_field_message(key));
    seen[i] = true;
    if (!read_field(in, i, out)) {
      in.error().prefix_key(key);
      return false;
    }
  }
  // The other three fields may be missing and then stay empty optionals.
  if (!seen[kTypeField]) return in.fail_data(missing_field_message(kKeys[kTypeField]));
  return true;
}

// Only the first value is required; the others may be left out from the end.
bool read_array_form(JsonReader& in, RelayEnvelope& out) {
  if (!in.begin_array()) return false;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const JsonReader::Step step = in.next_element(i == 0);
    if (step == JsonReader::Step::failed) return false;
    // An end at i = 0 is the empty array, which lacks the type. ["relay"] ends at i = 1 and
    // succeeds with the other fields empty.
    if (step == JsonReader::Step::end)
      return i > 0 || in.fail_data(invalid_length_message(0, record_with_elements(kExpected, kKeys.size())));
    if (!read_field(in, i, out)) {
      in.error().prefix_index(i);
      return false;
    }
  }
  // After four elements the loop stops without having seen the closing bracket, so the end is
  // still to be read.
  return in.end_fixed_array();
}

}  // namespace

std::string RelayEnvelope::serialize() const {
  return serialize_with_payload(type, from, to, payload ? to_compact_text(*payload) : "null");
}

std::string RelayEnvelope::serialize_with_payload(std::string_view type,
                                                  const std::optional<std::string>& from,
                                                  const std::optional<std::string>& to,
                                                  std::string_view payload_text) {
  std::string text;
  CompactJsonWriter out(text);
  out.begin_object();
  write_member(out, kKeys[0], type);
  write_member(out, kKeys[1], from);
  write_member(out, kKeys[2], to);
  out.key(kKeys[3]);
  // The payload goes straight into the string behind the writer, which is not told of it, so the
  // closing brace is added by hand too. The text must be one JSON value; an empty one would leave
  // the key without a value.
  text += payload_text;
  text += '}';
  return text;
}

JsonResult<RelayEnvelope> RelayEnvelope::deserialize(std::string_view text) {
  JsonReader in(text);
  RelayEnvelope envelope;
  bool read = false;
  switch (in.peek()) {
    case JsonToken::object:
      read = read_object_form(in, envelope);
      break;
    case JsonToken::array:
      read = read_array_form(in, envelope);
      break;
    default:
      read = in.fail_invalid_type(kExpected);
      break;
  }
  // The end is checked only after a successful read, so the first error is the one returned.
  if (!read || !in.expect_end()) return in.take_error();
  return envelope;
}

}  // namespace brovanthe
