#pragma once

#include <filesystem>
#include <functional>

#include "app/online/games/velmora_platform.h"
#include "base/result.h"
#include "protocol/session_id.h"

namespace brovanthe {

// Opens a game's folder as the game agent's workspace (or brings its live one forward).
using GameWorkspaceOpener = std::function<Result<SessionId>(const std::filesystem::path& folder)>;

// What a game-platform action works with: the platform and the way to open a game's workspace.
struct VelmoraContext {
  const VelmoraPlatform& platform;
  GameWorkspaceOpener open_game;
};

}  // namespace brovanthe
