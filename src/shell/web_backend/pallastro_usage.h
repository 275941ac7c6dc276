#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "shared/protocol/desktop_account_replies.h"
#include "shell/web_backend/pallastro_account.h"
#include "shell/web_backend/pallastro_replies.h"

namespace brovanthe {

// A usage figure as the service gives it (number or numeric text) as a 64-bit integer: whole numbers
// as they are (held at the top of the range above it), other numbers truncated toward zero and held
// within the range, text read as a decimal integer with an optional sign; anything else is 0.
std::int64_t pallastro_usage_number(const nlohmann::json& value);

// The records grouped by month (the YYYY-MM, or YYYY/MM, that their creation time starts with),
// oldest first, the newest 12 at most. Records without such a time are left out. Sums saturate.
std::vector<DesktopUsageMonth> pallastro_usage_months(const std::vector<PallastroUsageRecord>& records);

// The account's token usage: the service's totals and the months of its first page of records.
// Makes sure of the identity first, then sends both requests through one client.
Result<DesktopUsageSummary> recharge_traffic(const PallastroAccount& account);

}  // namespace brovanthe
