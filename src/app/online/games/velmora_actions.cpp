#include "app/online/games/velmora_actions.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/online/games/velmora_create_game.h"
#include "app/online/games/velmora_game_source.h"
#include "app/online/games/velmora_session_actions.h"

namespace brovanthe {

Result<nlohmann::json> dispatch_velmora_action(const VelmoraContext& context, std::string_view action,
                                               const nlohmann::json& payload) {
  const VelmoraPlatform& platform = context.platform;
  if (action == "state") return velmora_state_action(platform);
  if (action == "login") return velmora_login(platform, payload);
  if (action == "register") return velmora_register(platform, payload);
  if (action == "logout") return velmora_logout(platform);
  if (action == "list-games") return velmora_list_games(platform);
  if (action == "create-game") return create_velmora_game(context, payload);
  if (action == "sync-source") return sync_velmora_source(context, payload);
  if (action == "upload-test") return upload_velmora_game(context, payload, false);
  if (action == "publish") return upload_velmora_game(context, payload, true);
  return Error(fmt::format("unknown Velmora action: {}", action));
}

std::string velmora_join_key(std::string_view action, const nlohmann::json& payload) {
  if (action != "create-game") return {};
  // The whole request: another of the same slug is the platform's to answer, not this one's.
  try {
    return "create-game " + payload.dump();
  } catch (const nlohmann::json::exception&) {
    return {};  // text that is not UTF-8 cannot be told apart: such a request runs on its own
  }
}

}  // namespace brovanthe
