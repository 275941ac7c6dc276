#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brovanthe::agents {

// What an agent's start takes of the program's environment, and nothing more: the other variables
// (the service keys among them) never reach the sessions. A default record is an environment that
// sets none of them.
struct LaunchSettings {
  std::optional<std::string> path;                // PATH: what agents find after their own folders
  std::optional<std::string> pallastro_api_base;  // the account service, the game agent's model API
  // The game agent's NO_PROXY and no_proxy, when its model API is plain http to this machine: its
  // token must not go through a proxy in clear.
  std::optional<std::string> game_agent_no_proxy;
  std::optional<std::filesystem::path> data_folder;  // where the game agent's token is also looked for
};

}  // namespace brovanthe::agents
