#pragma once

#include <cctype>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "remote_gateway/desktop_integration.h"
#include "shared/protocol/terminal_target.h"

namespace brovanthe::test_support {

// The string member `key` of a JSON value; empty when it is missing or not a string.
inline std::string json_text(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A scriptable desktop side for gateway tests. Set `replies` before the
// gateway serves; the rest may be used from any thread.
class FakeDesktopIntegration final : public DesktopIntegration {
 public:
  // What the operations answer when they succeed.
  struct Replies {
    DesktopState state;
    DesktopActionResult action{true, "done", std::nullopt, std::nullopt};
    DesktopBalance balance{1200, 5000, 3800};
    DesktopPaymentResult payment{true, "created", "order-1", 10, 1, "wechat", std::nullopt};
    DesktopUsageSummary usage;
    nlohmann::json velmora = {{"ok", true}};
  };
  // One operation as it was called: its name and its argument in short text form.
  struct Call {
    std::string operation;
    std::string argument;
    bool operator==(const Call&) const = default;
    friend void PrintTo(const Call& call, std::ostream* out) {
      *out << call.operation << "(" << call.argument << ")";
    }
  };

  // A game platform account. With one, the account actions ("state", "login", "register",
  // "logout", "list-games", "create-game") keep a signed-in user and the user's games as the
  // platform would; the other actions answer `replies.velmora` as before.
  struct VelmoraAccount {
    std::string id;
    std::string password;
    std::string name;
  };

  Replies replies;

  void use_velmora_account(VelmoraAccount account, bool signed_in) {
    std::lock_guard lock(mutex_);
    account_ = std::move(account);
    signed_in_ = signed_in;
  }

  // What desktop_state answers from now on; safe while the gateway serves.
  void set_desktop_state(DesktopState state) {
    std::lock_guard lock(mutex_);
    replies.state = std::move(state);
  }

  // Changes what the operations answer; safe while the gateway serves.
  void change_replies(const std::function<void(Replies&)>& change) {
    std::lock_guard lock(mutex_);
    change(replies);
  }

  // The games that "list-games" answers while the account is signed in (a JSON array).
  void set_velmora_games(nlohmann::json games) {
    std::lock_guard lock(mutex_);
    games_ = std::move(games);
  }

  // Every fallible operation fails with `error` from now on (none: succeeds again).
  void fail_with(std::optional<Error> error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
  }

  // The one operation `operation` fails with `error` from now on (none: succeeds again). A game
  // platform action is named "velmora/" and the action.
  void fail_operation(const std::string& operation, std::optional<Error> error) {
    std::lock_guard lock(mutex_);
    if (error) {
      failures_.insert_or_assign(operation, std::move(*error));
    } else {
      failures_.erase(operation);
    }
  }

  // After `operation` next succeeds, desktop_state answers `state` (a captcha accepted, an
  // upgrade started).
  void set_state_after(const std::string& operation, DesktopState state) {
    std::lock_guard lock(mutex_);
    states_after_.insert_or_assign(operation, std::move(state));
  }

  // The next operation called stays inside (a folder dialog left open) until let_go().
  void hold_next_operation() {
    std::lock_guard lock(mutex_);
    hold_armed_ = true;
  }
  void wait_until_held() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return holding_; });
  }
  void let_go() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  DesktopState desktop_state() override {
    enter("desktop_state", "");
    std::lock_guard lock(mutex_);
    return replies.state;
  }
  void session_created(const SessionInfo& session) override {
    enter("session_created", session.id.to_string());
  }
  Result<DesktopActionResult> open_history(DesktopOpenHistoryRequest request) override {
    return outcome("open_history", request.entry_id, replies.action);
  }
  Result<DesktopActionResult> delete_history(DesktopDeleteHistoryRequest request) override {
    return outcome("delete_history", request.entry_id, replies.action);
  }
  Result<DesktopActionResult> pick_dir(DesktopPickRequest request) override {
    return outcome("pick_dir",
                   std::string(target_name(request.target)) + " " + request.current_cwd.value_or("-"),
                   replies.action);
  }
  Result<DesktopActionResult> relay_login(DesktopRelayLoginRequest request) override {
    return outcome("relay_login", request.captcha_key + " " + request.captcha_code, replies.action);
  }
  Result<DesktopActionResult> refresh_pairing() override {
    return outcome("refresh_pairing", "", replies.action);
  }
  Result<DesktopBalance> recharge_balance() override {
    return outcome("recharge_balance", "", replies.balance);
  }
  Result<DesktopBalance> recharge_activate(DesktopRechargeRequest request) override {
    return outcome("recharge_activate", request.code, replies.balance);
  }
  Result<DesktopPaymentResult> recharge_payment(DesktopRechargePaymentRequest request) override {
    return outcome("recharge_payment", std::to_string(request.amount_yuan) + " " + request.method,
                   replies.payment);
  }
  Result<DesktopUsageSummary> recharge_traffic() override {
    return outcome("recharge_traffic", "", replies.usage);
  }
  Result<DesktopActionResult> confirm_upgrade() override {
    return outcome("confirm_upgrade", "", replies.action);
  }
  Result<DesktopActionResult> dismiss_upgrade() override {
    return outcome("dismiss_upgrade", "", replies.action);
  }
  Result<nlohmann::json> velmora_action(std::string action, nlohmann::json request) override {
    auto answered =
        outcome("velmora_action", action + " " + request.dump(), replies.velmora, "velmora/" + action);
    if (!answered) return answered;
    std::lock_guard lock(mutex_);
    if (!account_) return answered;
    return account_reply(action, request, std::move(*answered));
  }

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

  void enter(std::string operation, std::string argument) {
    std::unique_lock lock(mutex_);
    calls_.push_back({std::move(operation), std::move(argument)});
    if (!hold_armed_) return;
    hold_armed_ = false;
    holding_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    holding_ = false;
    released_ = false;
  }

  // Fails as the test asked, else answers `value` and moves to the state set for after the
  // operation. `name` is the operation's name for fail_operation and set_state_after.
  template <typename T>
  Result<T> outcome(std::string operation, std::string argument, const T& value, std::string name = {}) {
    if (name.empty()) name = operation;
    enter(std::move(operation), std::move(argument));
    std::lock_guard lock(mutex_);
    if (failure_) return *failure_;
    if (const auto failed = failures_.find(name); failed != failures_.end()) return failed->second;
    if (const auto after = states_after_.find(name); after != states_after_.end()) {
      replies.state = std::move(after->second);
      states_after_.erase(after);
    }
    return value;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  std::optional<Error> failure_;
  bool hold_armed_ = false;
  bool holding_ = false;
  bool released_ = false;
  std::map<std::string, Error> failures_;
  std::map<std::string, DesktopState> states_after_;
  std::optional<VelmoraAccount> account_;
  bool signed_in_ = false;
  nlohmann::json games_ = nlohmann::json::array();
};

}  // namespace brovanthe::test_support
