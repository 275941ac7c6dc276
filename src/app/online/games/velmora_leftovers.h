#pragma once

#include <string_view>

#include "app/online/games/velmora_platform.h"

namespace brovanthe {

// The name prefixes of the folders a game-source action holds while it runs: the staging folder
// beside the games, and the folder of the archive in the platform's archive folder.
inline constexpr std::string_view kVelmoraStagingPrefix = ".velmora-staging-";
inline constexpr std::string_view kVelmoraArchivePrefix = "velmora-";

// Removes the staging and archive folders a killed program left in the games root and the archive
// folder, both in the data folder, sparing those this process holds. Slow on large leftovers: not
// for an I/O thread. Never throws.
void sweep_velmora_leftovers(const VelmoraPlatform& platform);

}  // namespace brovanthe
