#pragma once

#include <nlohmann/json_fwd.hpp>

#include "app/online/games/velmora_context.h"
#include "base/result.h"

namespace brovanthe {

// Fills the game's folder from the platform's source when it is empty or missing (local work is
// never overwritten), then opens it as a workspace; the check, the download, the unpacking and the
// open run under the folder's open lock, so parallel syncs of one game download it once.
Result<nlohmann::json> sync_velmora_source(const VelmoraContext& context, const nlohmann::json& payload);
// Packs the game's folder and sends it to the platform for a test run or, with `publish`, to publish.
Result<nlohmann::json> upload_velmora_game(const VelmoraContext& context, const nlohmann::json& payload,
                                           bool publish);

}  // namespace brovanthe
