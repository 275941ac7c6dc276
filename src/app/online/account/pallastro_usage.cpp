/*
 * Asks for the usage totals, then for one page of records, and merges both into the desktop
 * summary. The identity comes first because both requests carry its token. If either request fails
 * its error is returned, so no partial summary is given.
 */
#include "app/online/account/pallastro_usage.h"

#include <string>
#include <string_view>

#include "app/online/account/ensure_pallastro_identity.h"
#include "app/online/account/pallastro_exchange.h"
#include "app/online/account/pallastro_usage_summary.h"

namespace brovanthe {
namespace {

// Months are built from these 100 records at most, so their sums can stay below the service's
// totals.
constexpr std::string_view kUsagePageBody = R"({"page":1,"page_size":100})";

}  // namespace

Result<DesktopUsageSummary> recharge_traffic(const PallastroAccount& account) {
  auto identity = ensure_pallastro_identity(account);
  if (!identity) return std::move(identity).error();
  OnlineExchange exchange(account.request_limit, account.stop);
  auto totals = pallastro_exchange_data<PallastroUsageStatsData>(
      exchange, account,
      {"usage", "GET", "/api/client/usage", client_token_headers(identity->token, true), {}});
  if (!totals) return std::move(totals).error();
  auto page = pallastro_exchange_data<PallastroUsagePageData>(
      exchange, account,
      {"usage page", "POST", "/api/client/usage/page", client_token_headers(identity->token, true),
       std::string(kUsagePageBody)});
  if (!page) return std::move(page).error();
  return pallastro_usage_summary(*totals, *page);
}

}  // namespace brovanthe
