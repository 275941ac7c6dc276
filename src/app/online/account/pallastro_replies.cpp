/*
 * Reads the account service's JSON replies into typed payloads. PallastroEnvelope::deserialize
 * runs a JsonReader over the body with the envelope's shape, and the data field reaches the
 * payload through that type's read_json, which applies the payload's own shape. The overloads come
 * in pairs, one for the reader and one for a JSON value already in memory. They are static, so the
 * envelope is instantiated at the end of this same source, where they can be found.
 */
#include "app/online/account/pallastro_replies.h"

#include "app/online/exchange/online_exchange.h"
#include "json/record_reader.h"
#include "json/value_description.h"

namespace brovanthe {

// Field readers of the reply types, found by argument-dependent lookup from the record reader.

// Any JSON value, kept as read.
static bool read_json(JsonReader& in, nlohmann::json& out) { return in.read_value(out); }
// This copy has no failure to report, so the error goes unnamed; the parameter keeps the call the
// same as for the other types.
static bool read_json(const nlohmann::json& value, nlohmann::json& out, JsonError&) {
  out = value;
  return true;
}

// A list of usage records: a sequence of maps.
static bool read_json(JsonReader& in, std::vector<PallastroUsageRecord>& out) {
  // Looking at the token first lets a value of the wrong kind be reported as such before an array
  // is opened.
  if (in.peek() != JsonToken::array) return in.fail_invalid_type("a sequence");
  if (!in.begin_array()) return false;
  // The list is replaced, not extended. After a failure it may hold the records read before the
  // bad one, so the result counts only when true is returned.
  out.clear();
  for (std::size_t index = 0;; ++index) {
    const JsonReader::Step step = in.next_element(index == 0);
    // Anything but an item ends the loop: the closing of the array is success, and the remaining
    // outcome is a failure.
    if (step != JsonReader::Step::item) return step == JsonReader::Step::end;
    nlohmann::json record;
    // The kind is checked before the value is read, which is what makes the get_ref below valid:
    // it throws when the value is not an object.
    const bool read = in.peek() == JsonToken::object ? in.read_value(record) : in.fail_invalid_type("a map");
    if (!read) {
      // Counting starts at 0, so a bad third record is marked with index 2.
      in.error().prefix_index(index);
      return false;
    }
    // The reference reaches the map inside the JSON value, so the record is moved out instead of
    // copied.
    out.push_back(std::move(record.get_ref<PallastroUsageRecord&>()));
  }
}
static bool read_json(const nlohmann::json& value, std::vector<PallastroUsageRecord>& out, JsonError& error) {
  if (!value.is_array()) {
    error = JsonError(JsonErrorCategory::data, invalid_type_message(describe_value(value), "a sequence"));
    return false;
  }
  out.clear();
  for (const nlohmann::json& record : value) {
    if (!record.is_object()) {
      error = JsonError(JsonErrorCategory::data, invalid_type_message(describe_value(record), "a map"));
      return false;
    }
    out.push_back(record.get<PallastroUsageRecord>());
  }
  return true;
}

namespace {

// The order of the fields in a shape matters too, since a reply may give them as an array in that
// order.
constexpr auto kRegisterShape = json_record<PallastroRegisterData>(
    "struct PallastroRegisterData", json_field<&PallastroRegisterData::member_id>("member_id"),
    json_field<&PallastroRegisterData::token>("token"));

constexpr auto kBalanceShape = json_record<PallastroBalanceData>(
    "struct PallastroBalanceData", json_field<&PallastroBalanceData::balance>("balance"),
    json_field<&PallastroBalanceData::total_recharge>("total_recharge"),
    json_field<&PallastroBalanceData::total_consume>("total_consume"));

constexpr auto kPurchaseShape = json_record<PallastroPurchaseData>(
    "struct PallastroPurchaseData", json_field<&PallastroPurchaseData::id>("id"),
    json_field<&PallastroPurchaseData::amount>("amount"),
    json_field<&PallastroPurchaseData::quantity>("quantity"));

// A missing figure stays null, which pallastro_usage_number later counts as 0, so an incomplete
// reply still gives a summary.
constexpr auto kUsageStatsShape = json_record<PallastroUsageStatsData>(
    "struct PallastroUsageStatsData",
    json_defaulted_field<&PallastroUsageStatsData::total_input>("total_input"),
    json_defaulted_field<&PallastroUsageStatsData::total_output>("total_output"),
    json_defaulted_field<&PallastroUsageStatsData::total_tokens>("total_tokens"));

// A page without a list leaves it empty and so yields no months.
constexpr auto kUsagePageShape = json_record<PallastroUsagePageData>(
    "struct PallastroUsagePageData", json_defaulted_field<&PallastroUsagePageData::total>("total"),
    json_defaulted_field<&PallastroUsagePageData::total_amount>("total_amount"),
    json_defaulted_field<&PallastroUsagePageData::list>("list"));

}  // namespace

// The payloads as fields of the envelope.
static bool read_json(JsonReader& in, PallastroRegisterData& out) {
  return read_record(in, kRegisterShape, out);
}
static bool read_json(const nlohmann::json& value, PallastroRegisterData& out, JsonError& error) {
  return read_record(value, kRegisterShape, out, error);
}
static bool read_json(JsonReader& in, PallastroBalanceData& out) {
  return read_record(in, kBalanceShape, out);
}
static bool read_json(const nlohmann::json& value, PallastroBalanceData& out, JsonError& error) {
  return read_record(value, kBalanceShape, out, error);
}
static bool read_json(JsonReader& in, PallastroPurchaseData& out) {
  return read_record(in, kPurchaseShape, out);
}
static bool read_json(const nlohmann::json& value, PallastroPurchaseData& out, JsonError& error) {
  return read_record(value, kPurchaseShape, out, error);
}
static bool read_json(JsonReader& in, PallastroUsageStatsData& out) {
  return read_record(in, kUsageStatsShape, out);
}
static bool read_json(const nlohmann::json& value, PallastroUsageStatsData& out, JsonError& error) {
  return read_record(value, kUsageStatsShape, out, error);
}
static bool read_json(JsonReader& in, PallastroUsagePageData& out) {
  return read_record(in, kUsagePageShape, out);
}
static bool read_json(const nlohmann::json& value, PallastroUsagePageData& out, JsonError& error) {
  return read_record(value, kUsagePageShape, out, error);
}

template <typename Payload>
JsonResult<PallastroEnvelope<Payload>> PallastroEnvelope<Payload>::deserialize(std::string_view body) {
  using Envelope = PallastroEnvelope<Payload>;
  // The shape depends on the payload type, so it is built inside the template, once for each
  // instantiation.
  static constexpr auto shape =
      json_record<Envelope>("struct PallastroEnvelope", json_field<&Envelope::code>("code"),
                            json_field<&Envelope::message>("message"), json_field<&Envelope::data>("data"));
  JsonReader in(body, kServiceReplyValueBudget);
  Envelope envelope;
  // The end is checked only after the record has been read, so an earlier error is not replaced. A
  // complete envelope followed by a second value is refused here.
  if (!read_record(in, shape, envelope) || !in.expect_end()) return in.take_error();
  // A code other than 0 still counts as a successful read; judging the code is left to the caller.
  return envelope;
}

// A new payload type needs a line here, its extern twin in the header and a pair of read_json
// overloads above.
template struct PallastroEnvelope<PallastroRegisterData>;
template struct PallastroEnvelope<PallastroBalanceData>;
template struct PallastroEnvelope<PallastroPurchaseData>;
template struct PallastroEnvelope<PallastroUsageStatsData>;
template struct PallastroEnvelope<PallastroUsagePageData>;
template struct PallastroEnvelope<nlohmann::json>;

}  // namespace brovanthe
