// The actions of the signed-in user and the game list: "state", "login", "register", "logout",
// "list-games". Signed in means only that velmora-state.json names a user; the platform hands out
// no token.
#include "app/online/games/velmora_session_actions.h"

#include <nlohmann/json.hpp>

#include "app/online/exchange/form_urlencoded.h"
#include "app/online/games/velmora_action_inputs.h"
#include "app/online/games/velmora_exchange.h"

namespace brovanthe {
namespace {

using json = nlohmann::json;

// The user the platform's reply names, else `fallback`; its id and name where they are strings.
Result<json> remember_user(const VelmoraPlatform& platform, const json& reply, json fallback,
                           VelmoraState state) {
  // The reply is laid field by field over the `state` the caller filled from the typed input, so a
  // field that is missing or not a string keeps the typed value: typed id "u1" with a reply user
  // {"id": 7, "name": "Ann"} stores "u1" and "Ann".
  const json* named = reply_member(reply, "user");
  const json user = named != nullptr ? *named : std::move(fallback);
  if (user.is_object()) {
    if (const auto id = user.find("id"); id != user.end() && id->is_string()) state.user_id = *id;
    if (const auto name = user.find("name"); name != user.end() && name->is_string()) state.user_name = *name;
  }
  // A failed write fails the whole action although the platform has already accepted the user,
  // since only the file makes a user signed in.
  if (auto saved = save_velmora_state(platform.state_file, state); !saved) return std::move(saved).error();
  return json{{"ok", true}, {"user", velmora_user_json(state)}};
}

}  // namespace

// Answers from the state file without asking the platform; a file that cannot be used gives a null
// user, still with ok true.
Result<json> velmora_state_action(const VelmoraPlatform& platform) {
  return json{{"ok", true},
              {"apiBase", platform.base_url},
              {"user", velmora_user_json(load_velmora_state(platform.state_file))},
              {"workspaceRoot", platform.games_root.string()}};
}

// The inputs are checked before the request, so a missing one costs no call; "id" wins over
// "userId" when both are given.
Result<json> velmora_login(const VelmoraPlatform& platform, const json& payload) {
  auto id = json_trimmed_str(payload, "id");
  if (!id) id = json_trimmed_str(payload, "userId");
  if (!id) return Error("请输入账号");
  const auto password = json_trimmed_str(payload, "password");
  if (!password) return Error("请输入密码");
  auto reply = velmora_post_json(platform, "/api/login", {{"id", *id}, {"password", *password}});
  if (!reply) return std::move(reply).error();
  return remember_user(platform, *reply, {{"id", *id}}, {*id, ""});
}

Result<json> velmora_register(const VelmoraPlatform& platform, const json& payload) {
  const auto email = json_trimmed_str(payload, "email");
  if (!email) return Error("请输入邮箱");
  const auto name = json_trimmed_str(payload, "name");
  if (!name) return Error("请输入名称");
  const auto password = json_trimmed_str(payload, "password");
  if (!password) return Error("请输入密码");
  // The email doubles as the id, both in the request and in what is stored when the reply names no
  // other.
  auto reply = velmora_post_json(
      platform, "/api/users", {{"id", *email}, {"email", *email}, {"name", *name}, {"password", *password}});
  if (!reply) return std::move(reply).error();
  return remember_user(platform, *reply, {{"id", *email}, {"name", *name}}, {*email, *name});
}

Result<json> velmora_logout(const VelmoraPlatform& platform) {
  // Only the local file goes, with no request to the platform; with nobody signed in this still
  // succeeds.
  if (auto forgotten = forget_velmora_state(platform.state_file); !forgotten)
    return std::move(forgotten).error();
  return json{{"ok", true}, {"user", nullptr}};
}

Result<json> velmora_list_games(const VelmoraPlatform& platform) {
  auto user = require_velmora_user(platform);
  if (!user) return std::move(user).error();
  // Encoded so that an id such as "a&b" travels as "a%26b" and cannot start a second query
  // parameter.
  auto games = velmora_get_game_list(platform, "/api/games?userId=" + form_urlencode(user->user_id));
  if (!games) return std::move(games).error();
  return json{{"ok", true},
              {"user", velmora_user_json(*user)},
              {"games", velmora_game_list_json(*games)},
              {"workspaceRoot", platform.games_root.string()}};
}

}  // namespace brovanthe
