/*
 * Routes a Velmora action, named by a string, to the step that carries it out, and holds two
 * helpers for such steps. The dispatcher compares names exactly and hands over either the platform
 * alone, the platform with the payload, or the whole context with the payload. Nothing is checked
 * before the step runs, so payload contents and sign-in are left to it.
 */
#include "shell/web_backend/velmora_actions.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/utf8_text.h"
#include "shell/web_backend/velmora_action_steps.h"

namespace brovanthe {

// A payload that is no object, a missing key, a value of another type and a blank string all give
// none, so callers cannot tell them apart.
std::optional<std::string> json_trimmed_str(const nlohmann::json& payload, const char* key) {
  if (!payload.is_object()) return std::nullopt;
  const auto member = payload.find(key);
  if (member == payload.end() || !member->is_string()) return std::nullopt;
  const std::string_view trimmed = trim_white_space(member->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  // The view points into the payload's own string, so the result is a copy that may outlive it.
  return std::string(trimmed);
}

Result<VelmoraState> require_velmora_user(const VelmoraPlatform& platform) {
  VelmoraState state = load_velmora_state(platform.state_file);
  if (!velmora_signed_in(state)) return Error("请先登录 Velmora");
  return state;
}

Result<nlohmann::json> dispatch_velmora_action(const VelmoraContext& context, std::string_view action,
                                               const nlohmann::json& payload) {
  const VelmoraPlatform& platform = context.platform;
  if (action == "state") return velmora_state_action(platform);
  if (action == "login") return velmora_login(platform, payload);
  if (action == "register") return velmora_register(platform, payload);
  if (action == "logout") return velmora_logout(platform);
  if (action == "list-games") return velmora_list_games(platform);
  if (action == "create-game") return create_velmora_game(context, payload);
  if (action == "sync-source") return sync_velmora_source(context, payload);
  // Both uploads share one step and differ only in the publish flag.
  if (action == "upload-test") return upload_velmora_game(context, payload, false);
  if (action == "publish") return upload_velmora_game(context, payload, true);
  return Error(fmt::format("unknown Velmora action: {}", action));
}

}  // namespace brovanthe
