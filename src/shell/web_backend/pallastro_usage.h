#pragma once

#include "base/result.h"
#include "shared/protocol/desktop_account_replies.h"
#include "shell/web_backend/pallastro_account.h"

namespace brovanthe {

// The account's token usage: the service's totals and the months of its first page of records.
// Makes sure of the identity first, then sends both requests through one client.
Result<DesktopUsageSummary> recharge_traffic(const PallastroAccount& account);

}  // namespace brovanthe
