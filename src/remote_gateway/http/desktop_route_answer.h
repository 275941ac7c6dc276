#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/http/api_replies.h"
#include "remote_gateway/http/protocol_body.h"

namespace brovanthe {

// How a desktop route answers: 501 without its feature, else 200 with the operation's value or
// 400 with its error's outermost message.

// A route whose request body is never read.
template <typename Feature, typename Operation>
GatewayResponse desktop_answer(const std::shared_ptr<Feature>& feature, Operation operation) {
  if (!feature) return desktop_unavailable_response();
  return outcome_response(std::invoke(operation, *feature));
}

// A route with a typed body: the body is refused before the feature is looked at.
template <typename Body, typename Feature, typename Operation>
GatewayResponse desktop_answer_with_body(const GatewayRequest& request,
                                         const std::shared_ptr<Feature>& feature, Operation operation) {
  auto body = read_protocol_body<Body>(request);
  if (auto* refusal = std::get_if<GatewayResponse>(&body)) return std::move(*refusal);
  if (!feature) return desktop_unavailable_response();
  return outcome_response(std::invoke(operation, *feature, std::get<Body>(std::move(body))));
}

}  // namespace brovanthe
