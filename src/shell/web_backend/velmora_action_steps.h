#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "base/result.h"
#include "shell/web_backend/velmora_actions.h"
#include "shell/web_backend/velmora_state.h"

namespace brovanthe {

// The payload's member `key` when it is a string that is not blank, trimmed.
std::optional<std::string> json_trimmed_str(const nlohmann::json& payload, const char* key);

// The stored user, or "请先登录 Velmora" when nobody is signed in.
Result<VelmoraState> require_velmora_user(const VelmoraPlatform& platform);

Result<nlohmann::json> velmora_state_action(const VelmoraPlatform& platform);
Result<nlohmann::json> velmora_login(const VelmoraPlatform& platform, const nlohmann::json& payload);
Result<nlohmann::json> velmora_register(const VelmoraPlatform& platform, const nlohmann::json& payload);
Result<nlohmann::json> velmora_logout(const VelmoraPlatform& platform);
Result<nlohmann::json> velmora_list_games(const VelmoraPlatform& platform);
Result<nlohmann::json> create_velmora_game(const VelmoraContext& context, const nlohmann::json& payload);
Result<nlohmann::json> sync_velmora_source(const VelmoraContext& context, const nlohmann::json& payload);
Result<nlohmann::json> upload_velmora_game(const VelmoraContext& context, const nlohmann::json& payload,
                                           bool publish);

}  // namespace brovanthe
