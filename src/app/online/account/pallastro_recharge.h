#pragma once

#include "app/online/account/pallastro_account.h"
#include "app/online/account/pallastro_identity.h"
#include "base/result.h"
#include "protocol/desktop_account_replies.h"
#include "protocol/desktop_requests.h"

namespace brovanthe {

// The service's balance reply (pallastro_replies.h).
struct PallastroBalanceData;

// The recharge dialog's operations on the account service. Each makes sure of the machine's
// identity first (ensure_pallastro_identity), then blocks on its requests, each through a client of
// its own. Nothing is retried or stored.

// The balance of the identity's account.
Result<PallastroBalanceData> fetch_pallastro_balance(const PallastroAccount& account,
                                                     const PallastroIdentity& identity);

Result<DesktopBalance> recharge_balance(const PallastroAccount& account);

// Redeems a recharge code (trimmed; "充值码不能为空" when blank, before anything is sent) and gives
// the balance after it.
Result<DesktopBalance> recharge_activate(const PallastroAccount& account,
                                         const DesktopRechargeRequest& request);

// Creates a payment order of 1 to 100 yuan by WeChat or Alipay; the amount and the method are
// checked before anything is sent.
Result<DesktopPaymentResult> recharge_payment(const PallastroAccount& account,
                                              const DesktopRechargePaymentRequest& request);

}  // namespace brovanthe
