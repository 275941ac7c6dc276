/*
 * Finds headers and path parameters by a linear scan in which the first match wins; the views
 * returned point into the request's own strings.
 */
#include "remote_gateway/core/gateway_request.h"

#include "base/ascii_text.h"

namespace brovanthe {

std::optional<std::string_view> GatewayRequest::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (equals_ignoring_ascii_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

std::string_view GatewayRequest::path_param(std::string_view name) const {
  for (const auto& [key, value] : path_params) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace brovanthe
