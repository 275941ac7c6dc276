#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "app/online/games/velmora_context.h"
#include "base/result.h"

namespace brovanthe {

// Creates a game on the platform for the signed-in user and opens its new folder as a workspace.
Result<nlohmann::json> create_velmora_game(const VelmoraContext& context, const nlohmann::json& payload);

// The slug of the game that a create-game payload names: its English name without white space, made a
// slug. None without an English name.
std::optional<std::string> created_game_slug(const nlohmann::json& payload);

}  // namespace brovanthe
