#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "app/online/games/velmora_context.h"
#include "base/result.h"

namespace brovanthe {

// Runs the game-platform action named exactly `action` ("state", "login", "register", "logout",
// "list-games", "create-game", "sync-source", "upload-test", "publish") with the page's payload, on
// the calling thread, blocking for the platform. Every reply is an object with "ok" true.
Result<nlohmann::json> dispatch_velmora_action(const VelmoraContext& context, std::string_view action,
                                               const nlohmann::json& payload);

// What makes calls of an action one: create-games of the same request (the same members and
// values), so that a double click registers the game once. Empty for every other action, which runs
// each time. Reads nothing but its arguments.
std::string velmora_join_key(std::string_view action, const nlohmann::json& payload);

}  // namespace brovanthe
