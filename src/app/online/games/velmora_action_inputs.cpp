/*
 * Checks shared by the game actions: a usable text from the page's payload, and a signed-in user.
 */
#include "app/online/games/velmora_action_inputs.h"

#include <nlohmann/json.hpp>

#include "base/utf8_text.h"

namespace brovanthe {

std::optional<std::string> json_trimmed_str(const nlohmann::json& payload, const char* key) {
  if (!payload.is_object()) return std::nullopt;
  const auto member = payload.find(key);
  if (member == payload.end() || !member->is_string()) return std::nullopt;
  // This view points into the payload's own string, so the result is copied out. A member of "  "
  // counts as missing.
  const std::string_view trimmed = trim_white_space(member->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

Result<VelmoraState> require_velmora_user(const VelmoraPlatform& platform) {
  VelmoraState state = load_velmora_state(platform.state_file);
  if (!velmora_signed_in(state)) return Error("请先登录 Velmora");
  return state;
}

}  // namespace brovanthe
