/*
 * Chooses between a wildcard and a listed-origins policy, then turns that choice into response
 * headers. from_setting builds the policy from the setting and the rules; after that both
 * preflight and decorate go through allowed_origin, which reads the two fields without changing
 * them.
 */
#include "remote_gateway/http/cors_policy.h"

#include <algorithm>
#include <utility>

namespace brovanthe {
namespace {

constexpr const char* kVaryValue = "origin, access-control-request-method, access-control-request-headers";

bool holds_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return (byte <= 0x1F && byte != '\t') || byte == 0x7F;
  });
}

}  // namespace

std::vector<std::string> cors_origin_values(const std::vector<OriginRule>& rules) {
  std::vector<std::string> values;
  for (const auto& rule : rules) {
    if (rule.kind != OriginRule::Kind::exact || rule.origin == "*" || holds_control_character(rule.origin)) {
      continue;
    }
    values.push_back(rule.origin);
  }
  return values;
}

CorsPolicy CorsPolicy::from_setting(const std::optional<std::string>& any_origin_setting,
                                    const std::vector<OriginRule>& rules) {
  // An absent optional also differs from "0", so an unset setting allows any origin.
  if (any_origin_setting != "0") return allow_any();
  const auto is_any = [](const OriginRule& rule) { return rule.kind == OriginRule::Kind::any; };
  if (std::any_of(rules.begin(), rules.end(), is_any)) return allow_any();
  return allow_listed(cors_origin_values(rules));
}

CorsPolicy CorsPolicy::allow_any() { return CorsPolicy(); }

CorsPolicy CorsPolicy::allow_listed(std::vector<std::string> origins) {
  CorsPolicy policy;
  policy.any_origin_ = false;
  policy.origins_ = std::move(origins);
  return policy;
}

std::optional<std::string> CorsPolicy::allowed_origin(const GatewayRequest& request) const {
  if (any_origin_) return "*";
  const auto origin = request.header("Origin");
  // The match is exact and case-sensitive; a different port or a trailing slash makes it fail.
  if (origin && std::find(origins_.begin(), origins_.end(), *origin) != origins_.end()) {
    return std::string(*origin);
  }
  return std::nullopt;
}

GatewayResponse CorsPolicy::preflight(const GatewayRequest& request) const {
  auto response = GatewayResponse::empty(200);
  response.headers.push_back({"Access-Control-Allow-Methods", "GET,POST,OPTIONS"});
  response.headers.push_back({"Access-Control-Allow-Headers", "*"});
  // Headers are appended, so decorating a preflight answer a second time would duplicate them.
  decorate(request, response);
  return response;
}

void CorsPolicy::decorate(const GatewayRequest& request, GatewayResponse& response) const {
  if (auto origin = allowed_origin(request)) {
    response.headers.push_back({"Access-Control-Allow-Origin", std::move(*origin)});
  }
  // Sent even when no origin is allowed, so that a cache does not reuse that answer for another
  // origin.
  response.headers.push_back({"Vary", kVaryValue});
}

}  // namespace brovanthe
