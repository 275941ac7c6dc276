#pragma once

#include "base/result.h"
#include "protocol/desktop_account_replies.h"
#include "protocol/desktop_requests.h"

namespace brovanthe {

// The account service's balance, recharge and usage. Called from several gateway threads at once;
// the implementation guards its own state.
class DesktopAccount {
 public:
  virtual ~DesktopAccount() = default;

  virtual Result<DesktopBalance> recharge_balance() = 0;
  virtual Result<DesktopBalance> recharge_activate(DesktopRechargeRequest request) = 0;
  virtual Result<DesktopPaymentResult> recharge_payment(DesktopRechargePaymentRequest request) = 0;
  virtual Result<DesktopUsageSummary> recharge_traffic() = 0;
};

}  // namespace brovanthe
