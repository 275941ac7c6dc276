// The game platform's actions, on the gateway's blocking pool (they wait on the platform and the
// disk). Games open as workspaces of the game agent.
#include <nlohmann/json.hpp>

#include "app/backend/desktop_backend.h"
#include "app/online/games/velmora_actions.h"

namespace brovanthe {

Result<nlohmann::json> DesktopBackend::velmora_action(std::string action, nlohmann::json request) {
  const VelmoraContext context{
      services_.velmora, [this](const std::filesystem::path& folder, const GameFolderWork& prepare) {
        return open_workspace(TerminalTarget::Quenderly, folder, std::nullopt, std::nullopt, prepare);
      }};
  return dispatch_velmora_action(context, action, request);
}

std::string DesktopBackend::velmora_join_key(const std::string& action, const nlohmann::json& request) const {
  return brovanthe::velmora_join_key(action, request);
}

}  // namespace brovanthe
