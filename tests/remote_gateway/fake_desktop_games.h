#pragma once

#include <cctype>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "remote_gateway/desktop_integration/desktop_games.h"
#include "remote_gateway/fake_desktop_script.h"

namespace brovanthe::test_support {

// The string member `key` of a JSON value; empty when it is missing or not a string.
inline std::string json_text(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Records the game platform actions and answers the scripted reply.
class FakeDesktopGames final : public DesktopGames {
 public:
  // A game platform account. With one, the account actions ("state", "login", "register",
  // "logout", "list-games", "create-game") keep a signed-in user and the user's games as the
  // platform would; the other actions answer `replies.velmora` as before.
  struct VelmoraAccount {
    std::string id;
    std::string password;
    std::string name;
  };

  explicit FakeDesktopGames(FakeDesktopScript& script) : script_(script) {}

  void use_velmora_account(VelmoraAccount account, bool signed_in) {
    std::lock_guard lock(mutex_);
    account_ = std::move(account);
    signed_in_ = signed_in;
  }

  // The games that "list-games" answers while the account is signed in (a JSON array).
  void set_velmora_games(nlohmann::json games) {
    std::lock_guard lock(mutex_);
    games_ = std::move(games);
  }

  Result<nlohmann::json> velmora_action(std::string action, nlohmann::json request) override {
    auto answered = script_.outcome(
        "velmora_action", action + " " + request.dump(),
        [](const FakeDesktopScript::Replies& replies) { return replies.velmora; }, "velmora/" + action);
    if (!answered) return answered;
    std::lock_guard lock(mutex_);
    if (!account_) return answered;
    return account_reply(action, request, std::move(*answered));
  }

  // Each call runs on its own, as the script answers it.
  std::string velmora_join_key(const std::string&, const nlohmann::json&) const override { return {}; }

 private:
  // Called with the lock held.
  Result<nlohmann::json> account_reply(const std::string& action, const nlohmann::json& request,
                                       nlohmann::json otherwise) {
    if (action == "login") {
      if (json_text(request, "id") != account_->id || json_text(request, "password") != account_->password) {
        return Error("账号或密码错误");
      }
      signed_in_ = true;
    } else if (action == "register") {
      account_ = {json_text(request, "email"), json_text(request, "password"), json_text(request, "name")};
      signed_in_ = true;
    } else if (action == "logout") {
      signed_in_ = false;
    } else if (action == "list-games" || action == "create-game") {
      if (!signed_in_) return Error("请先登录 Velmora");
      if (action == "create-game") return create_game(request);
    } else if (action != "state") {
      return otherwise;
    }
    nlohmann::json user = nullptr;
    if (signed_in_) user = {{"id", account_->id}, {"name", account_->name}};
    nlohmann::json reply = {{"ok", true}, {"user", std::move(user)}};
    if (action == "list-games") reply["games"] = games_;
    return reply;
  }

  // A new draft game at the end of the list, its slug made of the English name; answers the
  // folder the platform client would have made for it.
  nlohmann::json create_game(const nlohmann::json& request) {
    std::string slug;
    for (const char c : json_text(request, "englishName")) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      } else if (!slug.empty() && slug.back() != '-') {
        slug += '-';
      }
    }
    if (!slug.empty() && slug.back() == '-') slug.pop_back();
    const std::string id = "game-" + std::to_string(games_.size() + 1);
    const std::string chinese = json_text(request, "chineseName");
    games_.push_back(
        {{"id", id}, {"slug", slug}, {"name", chinese.empty() ? slug : chinese}, {"status", "draft"}});
    return {{"ok", true}, {"path", "/fake/velmora-games/" + slug}};
  }

  FakeDesktopScript& script_;
  std::mutex mutex_;
  std::optional<VelmoraAccount> account_;
  bool signed_in_ = false;
  nlohmann::json games_ = nlohmann::json::array();
};

}  // namespace brovanthe::test_support
