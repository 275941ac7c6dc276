/*
 * Turns the relay service's replies into records, with one table of fields per payload that serves
 * both JSON text and already parsed values. Login, relay token and bind code replies are read
 * straight from the body text through read_envelope_text, and the envelope reader finds the
 * payload's read_json overload. The captcha takes the parsed path, because find_captcha may have
 * to go over the same value several times: once as a strict envelope, then loosely under a list of
 * known names.
 */
#include "app/relay/relay_api_replies.h"

#include <array>
#include <nlohmann/json.hpp>

#include "app/online/exchange/online_exchange.h"
#include "base/utf8_text.h"
#include "json/record_reader.h"

namespace brovanthe {
namespace {

// Every field is required here. The order of the fields matters as well, since a record may also
// arrive as an array of its members in this order.
constexpr auto kTokenShape = json_record<RelayToken>(
    "struct RelayToken", json_field<&RelayToken::token>("token"),
    json_field<&RelayToken::member_id>("member_id"), json_field<&RelayToken::device_id>("device_id"),
    json_field<&RelayToken::device_type>("device_type"),
    json_field<&RelayToken::qualified_device_id>("qualified_device_id"),
    json_field<&RelayToken::expires_at>("expires_at"), json_field<&RelayToken::path>("path"),
    json_field<&RelayToken::ws_url>("ws_url"));

// Only the code and its expiry are required. The others keep their defaults when absent, and
// request_bind_code then fills in an empty base_url and host_device_id.
constexpr auto kBindCodeShape = json_record<RelayBindCode>(
    "struct RelayBindCode", json_field<&RelayBindCode::bind_code>("bind_code"),
    json_field<&RelayBindCode::expires_at>("expires_at"),
    json_defaulted_field<&RelayBindCode::member_id>("member_id"),
    json_defaulted_field<&RelayBindCode::target_device_id>("target_device_id"),
    json_defaulted_field<&RelayBindCode::target_device_type>("target_device_type"),
    json_defaulted_field<&RelayBindCode::target_qualified_device_id>("target_qualified_device_id"),
    json_defaulted_field<&RelayBindCode::base_url>("base_url"),
    json_defaulted_field<&RelayBindCode::host_device_id>("host_device_id"));

constexpr auto kLoginShape =
    json_record<RelayLoginData>("struct RelayLoginData", json_field<&RelayLoginData::token>("token"));

constexpr auto kCaptchaShape =
    json_record<RelayCaptcha>("struct RelayCaptcha", json_field<&RelayCaptcha::captcha_key>("captcha_key"),
                              json_field<&RelayCaptcha::captcha_image>("captcha_image"));

}  // namespace

// Found by the record reader when a payload stands in an envelope.
bool read_json(JsonReader& in, RelayToken& out) { return read_record(in, kTokenShape, out); }
bool read_json(const nlohmann::json& value, RelayToken& out, JsonError& error) {
  return read_record(value, kTokenShape, out, error);
}
bool read_json(JsonReader& in, RelayBindCode& out) { return read_record(in, kBindCodeShape, out); }
bool read_json(const nlohmann::json& value, RelayBindCode& out, JsonError& error) {
  return read_record(value, kBindCodeShape, out, error);
}
bool read_json(JsonReader& in, RelayLoginData& out) { return read_record(in, kLoginShape, out); }
bool read_json(const nlohmann::json& value, RelayLoginData& out, JsonError& error) {
  return read_record(value, kLoginShape, out, error);
}
bool read_json(JsonReader& in, RelayCaptcha& out) { return read_record(in, kCaptchaShape, out); }
bool read_json(const nlohmann::json& value, RelayCaptcha& out, JsonError& error) {
  return read_record(value, kCaptchaShape, out, error);
}

namespace {

// Only `code` is required, so a bare {"code":401} is a valid envelope without a payload, and
// into_data turns it into an error by its code.
template <typename Payload>
constexpr auto kEnvelopeShape =
    json_record<ApiResponse<Payload>>("struct ApiResponse", json_field<&ApiResponse<Payload>::code>("code"),
                                      json_defaulted_field<&ApiResponse<Payload>::message>("message"),
                                      json_defaulted_field<&ApiResponse<Payload>::data>("data"));

template <typename Payload>
JsonResult<ApiResponse<Payload>> read_envelope_text(std::string_view body) {
  JsonReader in(body, kServiceReplyValueBudget);
  ApiResponse<Payload> envelope;
  // expect_end refuses anything that follows the envelope, so a valid object with trailing text is
  // an error. Either failure is then collected from the reader.
  if (!read_record(in, kEnvelopeShape<Payload>, envelope) || !in.expect_end()) return in.take_error();
  return envelope;
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// The first of `names` that the object holds as a string with something besides white space, trimmed.
std::optional<std::string> first_text(const nlohmann::json& object, std::span<const std::string_view> names) {
  // The order of the names decides, not that of the members. A value that is blank or not a string
  // is passed over: {"key":" ","id":"a1"} gives "a1", and {"id":7} gives nothing.
  for (const std::string_view name : names) {
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string()) continue;
    const std::string_view text = trim_white_space(member->get_ref<const std::string&>());
    if (!text.empty()) return std::string(text);
  }
  return std::nullopt;
}

// In order of preference: when an object holds both "uuid" and "id", the "uuid" is taken.
constexpr std::array<std::string_view, 7> kKeyNames = {"captcha_key", "captchaKey", "key", "captcha_id",
                                                       "captchaId",   "uuid",       "id"};
constexpr std::array<std::string_view, 8> kPictureNames = {
    "captcha_image", "captchaImage", "image", "img", "captcha", "base64", "svg", "content"};

// Key and picture must stand in the same object; halves from two different objects are never
// combined.
std::optional<RelayCaptcha> loose_captcha(const nlohmann::json& candidate) {
  if (!candidate.is_object()) return std::nullopt;
  auto key = first_text(candidate, kKeyNames);
  if (!key) return std::nullopt;
  auto picture = first_text(candidate, kPictureNames);
  if (!picture) return std::nullopt;
  return RelayCaptcha{std::move(*key), std::move(*picture)};
}

}  // namespace

JsonResult<ApiResponse<RelayLoginData>> read_login_reply(std::string_view body) {
  return read_envelope_text<RelayLoginData>(body);
}

JsonResult<ApiResponse<RelayToken>> read_relay_token_reply(std::string_view body) {
  return read_envelope_text<RelayToken>(body);
}

JsonResult<ApiResponse<RelayBindCode>> read_bind_code_reply(std::string_view body) {
  return read_envelope_text<RelayBindCode>(body);
}

JsonResult<ApiResponse<RelayCaptcha>> read_captcha_reply(const nlohmann::json& reply) {
  ApiResponse<RelayCaptcha> envelope;
  JsonError error;
  if (!read_record(reply, kEnvelopeShape<RelayCaptcha>, envelope, error)) return error;
  return envelope;
}

std::optional<RelayCaptcha> find_captcha(const nlohmann::json& reply) {
  // A failed strict read is not an error here, it only leads on to the loose search, and so does
  // an envelope with another code or a blank member.
  if (auto strict = read_captcha_reply(reply); strict && strict->code == 0 && strict->data &&
                                               !is_blank(strict->data->captcha_key) &&
                                               !is_blank(strict->data->captcha_image)) {
    // Blankness is only tested, so these strings keep any white space around them, whereas the
    // loose search returns trimmed ones.
    return std::move(*strict->data);
  }
  // For {"code":0,"data":{"uuid":"k1","img":"abc"}} the strict read fails for want of captcha_key,
  // the reply itself has no key, and `data` then gives "k1" and "abc".
  if (auto found = loose_captcha(reply)) return found;
  // Looking up members by name needs an object, so a reply in array form can match only as the
  // strict envelope.
  if (!reply.is_object()) return std::nullopt;
  for (const std::string_view member : {"data", "result", "payload"}) {
    const auto candidate = reply.find(member);
    if (candidate == reply.end()) continue;
    if (auto found = loose_captcha(*candidate)) return found;
  }
  return std::nullopt;
}

}  // namespace brovanthe
