#pragma once

#include <cstdint>
#include <vector>

#include "app/online/account/pallastro_replies.h"
#include "protocol/desktop_account_replies.h"

namespace brovanthe {

// A usage figure as the service gives it (number or numeric text) as a 64-bit integer: whole numbers
// as they are (held at the top of the range above it), other numbers truncated toward zero and held
// within the range, text read as a decimal integer with an optional sign; anything else is 0.
std::int64_t pallastro_usage_number(const nlohmann::json& value);

// The records grouped by month (the YYYY-MM, or YYYY/MM, that their creation time starts with),
// oldest first, the newest 12 at most. Records without such a time are left out. Sums saturate.
std::vector<DesktopUsageMonth> pallastro_usage_months(const std::vector<PallastroUsageRecord>& records);

// The summary of the service's totals and a page of its records: a total of tokens that is not above
// 0 is the sum of input and output.
DesktopUsageSummary pallastro_usage_summary(const PallastroUsageStatsData& totals,
                                            const PallastroUsagePageData& page);

}  // namespace brovanthe
