/*
 * Turns HTTP requests into calls on the optional desktop integration, and the results into HTTP
 * replies. Two templates carry the common path: one for routes without a body, one for routes that
 * parse a typed body first. Both call the operation through a member function pointer and leave
 * the status to outcome_response. The state route and the free JSON route are written out, because
 * one joins two sources and the other returns a value without a fixed shape. The handlers keep
 * nothing between calls; what they need arrives in the request and the GatewayState.
 */
#include "remote_gateway/desktop_routes.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

#include "remote_gateway/api_replies.h"
#include "remote_gateway/protocol_body.h"
#include "shared/protocol/desktop_state_response.h"
#include "shared/protocol/request_body_value.h"

namespace brovanthe {
namespace {

// A route whose request body is never read.
template <typename Operation>
GatewayResponse answer(const GatewayState& state, Operation operation) {
  // The integration is optional, so this test has to come before the dereference below.
  if (!state.desktop) return desktop_unavailable_response();
  return outcome_response(std::invoke(operation, *state.desktop));
}

// A route with a typed body: the body is refused before the integration is looked at.
template <typename Body, typename Operation>
GatewayResponse answer_with_body(const GatewayRequest& request, const GatewayState& state,
                                 Operation operation) {
  // The result is a variant: the parsed Body, or a finished response that refuses it. Once the
  // refusal has been returned, std::get further down cannot throw.
  auto body = read_protocol_body<Body>(request);
  if (auto* refusal = std::get_if<GatewayResponse>(&body)) return std::move(*refusal);
  if (!state.desktop) return desktop_unavailable_response();
  // The parsed body is moved into the operation's by-value parameter, so it must not be read after
  // this call.
  return outcome_response(std::invoke(operation, *state.desktop, std::get<Body>(std::move(body))));
}

// A free JSON value as a reply body. Written through the plain writer interface: nlohmann's
// implicit conversions make the compact writer's overloads ambiguous for it.
struct FreeJsonReply {
  // Only a reference: the value has to outlive the writing of the reply, as the local outcome does
  // in velmora_action_handler.
  const nlohmann::json& value;

  void serialize(JsonWriter& out) const { write_json(out, value); }
};

}  // namespace

GatewayResponse desktop_state_handler(const GatewayRequest&, const GatewayState& state) {
  // Tested before the workspace is read, so no snapshot is taken for a reply that cannot use it.
  if (!state.desktop) return desktop_unavailable_response();
  // The workspace lock is released before the backend is called.
  WorkspaceSnapshot workspace = state.workspace->view();
  // The snapshot was taken first, so the window order can be slightly older than the backend state
  // beside it. desktop_state returns a plain value and not a Result, which is why this route has
  // no 400 branch.
  return json_response(200, DesktopStateResponse{std::move(workspace), state.desktop->desktop_state()});
}

GatewayResponse pick_dir_handler(const GatewayRequest& request, const GatewayState& state) {
  // Body has to be named because no argument mentions it; Operation is deduced from the member
  // pointer.
  return answer_with_body<DesktopPickRequest>(request, state, &DesktopIntegration::pick_dir);
}

GatewayResponse open_history_handler(const GatewayRequest& request, const GatewayState& state) {
  return answer_with_body<DesktopOpenHistoryRequest>(request, state, &DesktopIntegration::open_history);
}

GatewayResponse delete_history_handler(const GatewayRequest& request, const GatewayState& state) {
  return answer_with_body<DesktopDeleteHistoryRequest>(request, state, &DesktopIntegration::delete_history);
}

GatewayResponse relay_login_handler(const GatewayRequest& request, const GatewayState& state) {
  return answer_with_body<DesktopRelayLoginRequest>(request, state, &DesktopIntegration::relay_login);
}

GatewayResponse refresh_pairing_handler(const GatewayRequest&, const GatewayState& state) {
  return answer(state, &DesktopIntegration::refresh_pairing);
}

GatewayResponse recharge_balance_handler(const GatewayRequest&, const GatewayState& state) {
  return answer(state, &DesktopIntegration::recharge_balance);
}

GatewayResponse recharge_activate_handler(const GatewayRequest& request, const GatewayState& state) {
  return answer_with_body<DesktopRechargeRequest>(request, state, &DesktopIntegration::recharge_activate);
}

GatewayResponse recharge_payment_handler(const GatewayRequest& request, const GatewayState& state) {
  return answer_with_body<DesktopRechargePaymentRequest>(request, state,
                                                         &DesktopIntegration::recharge_payment);
}

GatewayResponse recharge_traffic_handler(const GatewayRequest&, const GatewayState& state) {
  return answer(state, &DesktopIntegration::recharge_traffic);
}

GatewayResponse confirm_upgrade_handler(const GatewayRequest&, const GatewayState& state) {
  return answer(state, &DesktopIntegration::confirm_upgrade);
}

GatewayResponse dismiss_upgrade_handler(const GatewayRequest&, const GatewayState& state) {
  return answer(state, &DesktopIntegration::dismiss_upgrade);
}

GatewayResponse velmora_action_handler(const GatewayRequest& request, const GatewayState& state) {
  // The router has percent-decoded the segment and refused one that is not UTF-8.
  std::string action(request.path_param("action"));
  // The reader is passed explicitly since this body may be any JSON value, not a protocol type
  // with known fields.
  auto body = read_protocol_body<nlohmann::json>(request, &read_request_body_value);
  if (auto* refusal = std::get_if<GatewayResponse>(&body)) return std::move(*refusal);
  if (!state.desktop) return desktop_unavailable_response();
  const auto outcome =
      state.desktop->velmora_action(std::move(action), std::get<nlohmann::json>(std::move(body)));
  // Spelled out instead of using outcome_response, because a successful value needs the
  // FreeJsonReply wrapper to be written.
  if (!outcome) return api_error_response(400, outcome.error().message());
  return json_response(200, FreeJsonReply{*outcome});
}

}  // namespace brovanthe
