#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "app/online/games/game_source_archive.h"
#include "config/environment_settings.h"
#include "platform/stop_flag.h"

namespace brovanthe {

// Where this installation reaches the game platform and keeps its games.
struct VelmoraPlatform {
  // Without a trailing slash; request paths are appended to it.
  std::string base_url;
  // The limit of each request, from connecting to the last byte of the reply.
  std::chrono::milliseconds request_limit = std::chrono::seconds(30);
  // Once raised, a request under way ends and no other is sent; none: only the limit ends one.
  // The unpacking of an archive has its own in `unpack_limits`.
  const platform::StopFlag* stop = nullptr;
  // velmora-state.json: the signed-in user.
  std::filesystem::path state_file;
  // Each game's folder is the games root joined with its slug.
  std::filesystem::path games_root;
  // Source archives are made in a private folder created here for each action. It lies in the data
  // folder, which one running program holds: the start's sweep of what a killed program left there
  // cannot touch another program's folders, nor another instance's.
  std::filesystem::path temp_root;
  // What a downloaded source archive may unpack to.
  UnpackLimits unpack_limits;
};

// The base URL from the setting VELMORA_API_BASE: trimmed, every trailing "/" removed; unset or
// nothing left gives the platform's own origin.
std::string velmora_api_base_from(const char* setting);

// The platform of an installation from its settings: velmora-state.json, velmora-games and
// velmora-archives in the data folder (none gives the relative folder "brovanthe").
VelmoraPlatform velmora_platform_from(const char* api_base, const std::filesystem::path& data_dir);

// This installation's platform: VELMORA_API_BASE and the data folder of the program's environment.
VelmoraPlatform installed_velmora_platform(const EnvironmentSettings& settings);

}  // namespace brovanthe
