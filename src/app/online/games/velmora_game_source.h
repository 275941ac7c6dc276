#pragma once

#include <nlohmann/json_fwd.hpp>

#include "app/online/games/velmora_context.h"
#include "base/result.h"

namespace brovanthe {

// Fills the game's folder from the platform's source when it is empty or missing (local work is
// never overwritten), then opens it as a workspace.
Result<nlohmann::json> sync_velmora_source(const VelmoraContext& context, const nlohmann::json& payload);
// Packs the game's folder and sends it to the platform for a test run or, with `publish`, to publish.
Result<nlohmann::json> upload_velmora_game(const VelmoraContext& context, const nlohmann::json& payload,
                                           bool publish);

}  // namespace brovanthe
