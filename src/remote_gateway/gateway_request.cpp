/*
 * Finds request headers and path parameters by linear scan and returns views, which must not
 * outlive the data they point into.
 */
#include "remote_gateway/gateway_request.h"

#include <algorithm>

namespace brovanthe {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::optional<std::string_view> GatewayRequest::header(std::string_view name) const {
  for (const auto& header : headers) {
    // The first match wins when a header is repeated.
    if (equals_ignoring_ascii_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

std::string_view GatewayRequest::path_param(std::string_view name) const {
  for (const auto& [key, value] : path_params) {
    if (key == name) return value;
  }
  // Callers cannot tell a missing parameter from an empty one.
  return {};
}

}  // namespace brovanthe
