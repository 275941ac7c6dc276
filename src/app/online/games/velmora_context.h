#pragma once

#include <filesystem>
#include <functional>

#include "app/online/games/velmora_platform.h"
#include "base/result.h"
#include "protocol/session_id.h"

namespace brovanthe {

// What a game-platform action does in a game's folder before the folder opens: check it, fill it.
using GameFolderWork = std::function<Result<void>()>;

// Runs `prepare` on the game's folder (which exists), then opens the folder as the game agent's
// workspace or brings its live one forward. The folder's open lock is held across both, so that
// parallel actions on one game fill its folder once and start one session; a failed `prepare` is
// the open's failure.
using GameWorkspaceOpener =
    std::function<Result<SessionId>(const std::filesystem::path& folder, const GameFolderWork& prepare)>;

// What a game-platform action works with: the platform and the way to open a game's workspace.
struct VelmoraContext {
  const VelmoraPlatform& platform;
  GameWorkspaceOpener open_game;
};

}  // namespace brovanthe
