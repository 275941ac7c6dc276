#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "protocol/desktop_account_replies.h"
#include "protocol/desktop_action_result.h"
#include "protocol/desktop_state.h"

namespace brovanthe::test_support {

// What the fake desktop features share: their replies, the calls made, the failures and holds a
// test scripts. Set `replies` before the gateway serves; the rest may be used from any thread.
class FakeDesktopScript {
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

  // Records the call, and stays inside it when the test holds the next operation.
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

  // Enters the call, then fails as the test asked, else answers the reply `pick` chooses and moves
  // to the state set for after the operation. `name` is the operation's name for fail_operation
  // and set_state_after.
  template <typename Pick>
  auto outcome(std::string operation, std::string argument, Pick pick, std::string name = {})
      -> Result<std::decay_t<decltype(pick(replies))>> {
    if (name.empty()) name = operation;
    enter(std::move(operation), std::move(argument));
    std::lock_guard lock(mutex_);
    if (failure_) return *failure_;
    if (const auto failed = failures_.find(name); failed != failures_.end()) return failed->second;
    if (const auto after = states_after_.find(name); after != states_after_.end()) {
      replies.state = std::move(after->second);
      states_after_.erase(after);
    }
    return pick(replies);
  }

  DesktopState state() const {
    std::lock_guard lock(mutex_);
    return replies.state;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  std::optional<Error> failure_;
  bool hold_armed_ = false;
  bool holding_ = false;
  bool released_ = false;
  std::map<std::string, Error> failures_;
  std::map<std::string, DesktopState> states_after_;
};

}  // namespace brovanthe::test_support
