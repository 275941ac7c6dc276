#pragma once

#include <condition_variable>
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

  Replies replies;

  // Every fallible operation fails with `error` from now on (none: succeeds again).
  void fail_with(std::optional<Error> error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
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
  DesktopActionResult refresh_pairing() override {
    enter("refresh_pairing", "");
    return replies.action;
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
    return outcome("velmora_action", action + " " + request.dump(), replies.velmora);
  }

 private:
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

  template <typename T>
  Result<T> outcome(std::string operation, std::string argument, const T& value) {
    enter(std::move(operation), std::move(argument));
    std::lock_guard lock(mutex_);
    if (failure_) return *failure_;
    return value;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  std::optional<Error> failure_;
  bool hold_armed_ = false;
  bool holding_ = false;
  bool released_ = false;
};

}  // namespace brovanthe::test_support
