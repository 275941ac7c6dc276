#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"

namespace brovanthe {

// Longest JSON request body a route reads: 2 MiB.
inline constexpr std::size_t kMaxJsonBodyBytes = 2 * 1024 * 1024;

// application/json, or application/<anything>+json, parameters allowed.
bool is_json_content_type(std::optional<std::string_view> content_type);

// Why a body reader could not use a body.
struct BodyReadError {
  enum class Kind {
    malformed,   // not well-formed JSON, an empty body included: 400
    mismatched,  // well-formed JSON that does not fit the body type: 422
  };
  Kind kind;
  std::string detail;
};

// Turns a JSON body into a route's typed request.
template <typename T>
using BodyReader = std::function<std::variant<T, BodyReadError>(std::string_view body)>;

// The plain-text refusal of a request whose body a JSON route cannot even try
// to read: 415 without a JSON content type, 413 when longer than the limit.
// `body_length` is the declared or received length, when known.
std::optional<GatewayResponse> refuse_unreadable_body(std::optional<std::string_view> content_type,
                                                      std::optional<std::size_t> body_length);

// The plain-text 400 or 422 refusal for a reader's error.
GatewayResponse refuse_body(const BodyReadError& error);

// Reads the request's body with `reader`, or gives the refusal to send instead.
template <typename T>
std::variant<T, GatewayResponse> read_json_body(const GatewayRequest& request, const BodyReader<T>& reader) {
  if (auto refusal = refuse_unreadable_body(request.header("Content-Type"), request.body.size())) {
    return *std::move(refusal);
  }
  auto outcome = reader(request.body);
  if (auto* error = std::get_if<BodyReadError>(&outcome)) return refuse_body(*error);
  return std::get<T>(std::move(outcome));
}

}  // namespace brovanthe
