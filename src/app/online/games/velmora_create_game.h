#pragma once

#include <nlohmann/json_fwd.hpp>

#include "app/online/games/velmora_context.h"
#include "base/result.h"

namespace brovanthe {

// Creates a game on the platform for the signed-in user and opens its new folder as a workspace. A
// create-game of a slug already under way waits for that one and answers with its reply.
Result<nlohmann::json> create_velmora_game(const VelmoraContext& context, const nlohmann::json& payload);

}  // namespace brovanthe
