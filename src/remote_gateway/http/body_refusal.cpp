/*
 * Decides which JSON requests are refused and with what plain-text status. The content type and
 * length are checked before a reader sees the body, giving 415 or 413; refuse_body then maps a
 * reader's failure to 400 or 422.
 */
#include "remote_gateway/http/body_refusal.h"

#include <fmt/format.h>

#include "base/ascii_text.h"

namespace brovanthe {

bool is_json_content_type(std::optional<std::string_view> content_type) {
  if (!content_type) return false;
  // Without a semicolon, find gives npos and substr keeps the whole text; "application/json;
  // charset=utf-8" is cut to "application/json".
  const auto essence = trim_blanks(content_type->substr(0, content_type->find(';')));
  const auto slash = essence.find('/');
  if (slash == std::string_view::npos) return false;
  const auto type = essence.substr(0, slash);
  const auto subtype = essence.substr(slash + 1);
  // The last plus sign counts, so "application/a+b+json" passes, while "application/+json" fails
  // because nothing precedes the suffix.
  const auto suffix_at = subtype.rfind('+');
  return equals_ignoring_ascii_case(type, "application") &&
         (equals_ignoring_ascii_case(subtype, "json") ||
          (suffix_at != std::string_view::npos && suffix_at > 0 &&
           equals_ignoring_ascii_case(subtype.substr(suffix_at), "+json")));
}

std::optional<GatewayResponse> refuse_unreadable_body(std::optional<std::string_view> content_type,
                                                      std::optional<std::size_t> body_length) {
  if (!is_json_content_type(content_type)) {
    return GatewayResponse::plain_text(415, "Expected request with `Content-Type: application/json`");
  }
  // An unknown length passes, as does one of exactly 2097152 bytes.
  if (body_length && *body_length > kMaxJsonBodyBytes) {
    return GatewayResponse::plain_text(
        413, fmt::format("Request body is longer than the limit of {} bytes", kMaxJsonBodyBytes));
  }
  return std::nullopt;
}

GatewayResponse refuse_body(const BodyReadError& error) {
  if (error.kind == BodyReadError::Kind::malformed) {
    return GatewayResponse::plain_text(
        400, fmt::format("Failed to parse the request body as JSON: {}", error.detail));
  }
  return GatewayResponse::plain_text(
      422, fmt::format("Failed to deserialize the JSON body into the target type: {}", error.detail));
}

}  // namespace brovanthe
