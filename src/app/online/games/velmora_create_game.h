#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "app/online/games/velmora_context.h"
#include "base/result.h"

namespace brovanthe {

// Creates a game on the platform for the signed-in user and opens its new folder as a workspace.
Result<nlohmann::json> create_velmora_game(const VelmoraContext& context, const nlohmann::json& payload);

}  // namespace brovanthe
