// The game platform's actions, on the gateway thread that asked. Games open as workspaces of the
// game agent.
#include <nlohmann/json.hpp>

#include "app/backend/web_desktop_backend.h"
#include "app/online/games/velmora_actions.h"

namespace brovanthe {

Result<nlohmann::json> WebDesktopBackend::velmora_action(std::string action, nlohmann::json request) {
  const VelmoraContext context{services_.velmora, [this](const std::filesystem::path& folder) {
                                 return open_workspace(TerminalTarget::Quenderly, folder, std::nullopt,
                                                       std::nullopt);
                               }};
  return dispatch_velmora_action(context, action, request);
}

}  // namespace brovanthe
