#pragma once

#include <nlohmann/json_fwd.hpp>

#include "app/online/games/velmora_platform.h"
#include "base/result.h"

namespace brovanthe {

// The actions on the signed-in user: what is stored, sign in, register, sign out, and the user's games.
Result<nlohmann::json> velmora_state_action(const VelmoraPlatform& platform);
Result<nlohmann::json> velmora_login(const VelmoraPlatform& platform, const nlohmann::json& payload);
Result<nlohmann::json> velmora_register(const VelmoraPlatform& platform, const nlohmann::json& payload);
Result<nlohmann::json> velmora_logout(const VelmoraPlatform& platform);
Result<nlohmann::json> velmora_list_games(const VelmoraPlatform& platform);

}  // namespace brovanthe
