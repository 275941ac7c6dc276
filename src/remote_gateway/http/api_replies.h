#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "json/compact_json_writer.h"
#include "protocol/serializable_json.h"
#include "protocol/terminal_views_json.h"
#include "remote_gateway/core/gateway_response.h"

namespace brovanthe {

// `value` as the compact JSON body of a reply.
template <typename T>
GatewayResponse json_response(unsigned status, const T& value) {
  std::string body;
  CompactJsonWriter out(body);
  write_json(out, value);
  return GatewayResponse::json(status, std::move(body));
}

// {"error": message}: only the failing operation's outermost message, never its causes.
GatewayResponse api_error_response(unsigned status, std::string message);

// 501 {"error":"desktop integration unavailable"}.
GatewayResponse desktop_unavailable_response();

// A desktop operation's outcome: a value is 200 with the value, an error is
// 400 with its outermost message.
template <typename T>
GatewayResponse outcome_response(const Result<T>& outcome) {
  if (!outcome) return api_error_response(400, outcome.error().message());
  return json_response(200, *outcome);
}

// The outcome of an operation that cannot fail.
template <typename T>
GatewayResponse outcome_response(const T& value) {
  return json_response(200, value);
}

}  // namespace brovanthe
