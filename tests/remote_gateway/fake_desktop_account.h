/*
 * Stands in for the account feature by passing each operation, with its argument as short text, to
 * the shared script, which records it and then returns a scripted failure or the chosen reply.
 */
#pragma once

#include <string>

#include "remote_gateway/desktop_integration/desktop_account.h"
#include "remote_gateway/fake_desktop_script.h"

namespace brovanthe::test_support {

// Records the account operations and answers the scripted balance, payment and usage.
class FakeDesktopAccount final : public DesktopAccount {
 public:
  // Keeps a reference only, so the script must outlive this object.
  explicit FakeDesktopAccount(FakeDesktopScript& script) : script_(script) {}

  Result<DesktopBalance> recharge_balance() override {
    return script_.outcome("recharge_balance", "", balance);
  }
  Result<DesktopBalance> recharge_activate(DesktopRechargeRequest request) override {
    return script_.outcome("recharge_activate", request.code, balance);
  }
  Result<DesktopPaymentResult> recharge_payment(DesktopRechargePaymentRequest request) override {
    // Amount and method are joined by a space: 10 and "wechat" are recorded as "10 wechat".
    return script_.outcome("recharge_payment", std::to_string(request.amount_yuan) + " " + request.method,
                           [](const FakeDesktopScript::Replies& replies) { return replies.payment; });
  }
  Result<DesktopUsageSummary> recharge_traffic() override {
    return script_.outcome("recharge_traffic", "",
                           [](const FakeDesktopScript::Replies& replies) { return replies.usage; });
  }

 private:
  // Runs while outcome() holds the script's mutex, so it must not call the script's locking
  // methods.
  static DesktopBalance balance(const FakeDesktopScript::Replies& replies) { return replies.balance; }

  FakeDesktopScript& script_;
};

}  // namespace brovanthe::test_support
