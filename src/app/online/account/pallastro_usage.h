#pragma once

#include "app/online/account/pallastro_account.h"
#include "base/result.h"
#include "protocol/desktop_account_replies.h"

namespace brovanthe {

// The account's token usage: the service's totals and the months of its first page of records.
// Makes sure of the identity first, then sends both requests through one client.
Result<DesktopUsageSummary> recharge_traffic(const PallastroAccount& account);

}  // namespace brovanthe
