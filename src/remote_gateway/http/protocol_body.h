#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include "json/json_error.h"
#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/http/body_refusal.h"

namespace brovanthe {

// A protocol reader's error as a body refusal: malformed JSON is 400, JSON of
// the wrong shape 422, the reader's text (with the path to the value) as detail.
BodyReadError body_read_error(const JsonError& error);

// Reads a route's JSON body with a protocol reader (by default the type's own
// deserialize), or gives the plain-text refusal to answer instead.
template <typename T>
std::variant<T, GatewayResponse> read_protocol_body(
    const GatewayRequest& request, JsonResult<T> (*deserialize)(std::string_view) = &T::deserialize) {
  const BodyReader<T> reader = [deserialize](std::string_view body) -> std::variant<T, BodyReadError> {
    auto parsed = deserialize(body);
    if (!parsed) return body_read_error(parsed.error());
    return std::move(parsed).value();
  };
  return read_json_body(request, reader);
}

}  // namespace brovanthe
