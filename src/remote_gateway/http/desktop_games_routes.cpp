#include "remote_gateway/http/desktop_games_routes.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

#include "protocol/request_body_value.h"
#include "remote_gateway/http/api_replies.h"
#include "remote_gateway/http/protocol_body.h"
#include "remote_gateway/http/route.h"

namespace brovanthe {
namespace {

// A free JSON value as a reply body. Written through the plain writer interface: nlohmann's
// implicit conversions make the compact writer's overloads ambiguous for it.
struct FreeJsonReply {
  const nlohmann::json& value;

  void serialize(JsonWriter& out) const { write_json(out, value); }
};

GatewayResponse velmora_action_handler(const GatewayRequest& request, const GatewayState& state) {
  // The router has percent-decoded the segment and refused one that is not UTF-8.
  std::string action(request.path_param("action"));
  auto body = read_protocol_body<nlohmann::json>(request, &read_request_body_value);
  if (auto* refusal = std::get_if<GatewayResponse>(&body)) return std::move(*refusal);
  if (!state.desktop.games) return desktop_unavailable_response();
  const auto outcome =
      state.desktop.games->velmora_action(std::move(action), std::get<nlohmann::json>(std::move(body)));
  if (!outcome) return api_error_response(400, outcome.error().message());
  return json_response(200, FreeJsonReply{*outcome});
}

// The body is read here as well, on the I/O thread: JSON within the body limit, which waits on nothing.
std::string velmora_join_key(const GatewayRequest& request, const GatewayState& state) {
  if (!state.desktop.games) return {};
  auto body = read_protocol_body<nlohmann::json>(request, &read_request_body_value);
  const auto* value = std::get_if<nlohmann::json>(&body);
  if (value == nullptr) return {};
  return state.desktop.games->velmora_join_key(std::string(request.path_param("action")), *value);
}

}  // namespace

void add_desktop_games_routes(Router& router) {
  router.add({.method = "POST",
              .pattern = "/api/velmora/:action",
              .body = RequestBody::json,
              .execution = RouteExecution::blocking_pool,
              .handler = velmora_action_handler,
              .join = velmora_join_key});
}

}  // namespace brovanthe
