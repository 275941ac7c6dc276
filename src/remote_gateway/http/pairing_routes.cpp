/*
 * Answers the health and pairing routes from the shared `state.pairing`, as JSON.
 */
#include "remote_gateway/http/pairing_routes.h"

#include <utility>
#include <variant>

#include "remote_gateway/core/gateway_info.h"
#include "remote_gateway/http/api_replies.h"
#include "remote_gateway/http/protocol_body.h"

namespace brovanthe {

GatewayResponse health_handler(const GatewayRequest&, const GatewayState& state) {
  return json_response(200, build_gateway_info(state.config, *state.pairing, state.instance_id));
}

GatewayResponse pair_handler(const GatewayRequest& request, const GatewayState& state) {
  auto body = read_protocol_body<PairingRequest>(request);
  // A body that could not be read is answered with its refusal, before any pairing is evaluated.
  if (auto* refusal = std::get_if<GatewayResponse>(&body)) return std::move(*refusal);
  // Controllers are not counted: pairing is advisory.
  constexpr std::uint64_t kActiveControllers = 0;
  // The status is 200 whatever the evaluation yields; the decision is in the body.
  return json_response(
      200, state.pairing->evaluate_pairing(std::get<PairingRequest>(std::move(body)), kActiveControllers));
}

}  // namespace brovanthe
