/*
 * Tests the path from the service's loosely typed usage data to the summary shown for an account.
 * pallastro_usage_number turns a JSON value into an integer, pallastro_usage_months groups records
 * by month, and recharge_traffic combines the two with the service's totals. It requests the
 * totals first and then a page of records, and failure of either fails the whole call. Numbers
 * that outgrow 64 bits are clamped, not wrapped.
 */
#include "app/online/account/pallastro_usage.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "app/online/account/account_fixture.h"
#include "app/online/account/ensure_pallastro_identity.h"
#include "app/online/account/pallastro_usage_summary.h"

namespace brovanthe {
namespace {

using json = nlohmann::json;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(PallastroUsageNumberTest, ReadsNumbersAndNumericTextAndSaturates) {
  // Numbers are cut toward zero and clamped: 9223372036854775808.0 is 2^63, one above kMax. Text
  // is stricter: it is trimmed and may carry one sign, but the same value as text does not fit and
  // gives 0, as do fractions.
  const std::pair<json, std::int64_t> cases[] = {
      {json(5), 5},
      {json(-5), -5},
      {json(18446744073709551615ULL), kMax},
      {json(12.5), 12},
      {json(-12.5), -12},
      {json(1e300), kMax},
      {json(-1e300), kMin},
      {json(9223372036854775808.0), kMax},
      {json(-9223372036854775808.0), kMin},
      {json("12"), 12},
      {json(" +7\n"), 7},
      {json("-3"), -3},
      {json("9223372036854775807"), kMax},
      {json("9223372036854775808"), 0},
      {json("12.5"), 0},
      {json("abc"), 0},
      {json(""), 0},
      {json("+"), 0},
      {json("-"), 0},
      {json("+-5"), 0},
      {json(true), 0},
      {json(nullptr), 0},
      {json::array({1}), 0},
      {json::object({{"a", 1}}), 0},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(pallastro_usage_number(value), expected) << value.dump();
}

// Keeps the order of the list and leaves odd creation times in place, so the grouping itself has
// to deal with them.
std::vector<PallastroUsageRecord> records(const json& list) {
  std::vector<PallastroUsageRecord> out;
  for (const json& record : list) out.push_back(record.get<PallastroUsageRecord>());
  return out;
}

TEST(PallastroUsageMonthsTest, GroupsByTheMonthTheCreationTimeStartsWith) {
  // Only three of the eight records count. A null created_at falls back to createdAt, but a slash,
  // a one-digit month, a two-digit year or a numeric time drops the record. June states no total
  // and gets 100 + 50 = 150; May keeps its stated 400. Months come out oldest first.
  const auto months = pallastro_usage_months(records(json::parse(R"([
    {"created_at": "2024-06-01T08:00:00Z", "prompt_tokens": 100, "completion_tokens": "50"},
    {"created_at": " 2024-05-03 10:00:00", "total_tokens": 400, "prompt_tokens": 100, "completion_tokens": 50},
    {"createdAt": "2024/05/20"},
    {"created_at": null, "createdAt": "2024-05-21"},
    {"created_at": "2024-5-03"},
    {"created_at": "24-05-01"},
    {"created_at": 1714700000},
    {"prompt_tokens": 1}
  ])")));
  const std::vector<DesktopUsageMonth> expected{
      {"2024-05", 2, 100, 50, 400},
      {"2024-06", 1, 100, 50, 150},
  };
  EXPECT_EQ(months, expected);
}

TEST(PallastroUsageMonthsTest, KeepsTheNewestTwelveMonthsAndSaturatesTheirSums) {
  json list = json::array();
  for (int month = 1; month <= 14; ++month) {
    // Months 13 and 14 become 2025-01 and 2025-02, so the newest twelve begin at 2024-03.
    list.push_back(
        {{"created_at", fmt::format("{}-{:02}-01", month > 12 ? 2025 : 2024, (month - 1) % 12 + 1)}});
  }
  list.push_back({{"created_at", "2025-02-02"}, {"prompt_tokens", kMax}, {"completion_tokens", 1}});
  list.push_back({{"created_at", "2025-02-03"}, {"prompt_tokens", kMax}, {"completion_tokens", -2.5}});
  const auto months = pallastro_usage_months(records(list));
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months.front().month, "2024-03");
  // Three calls: one from the loop and the two added. -2.5 is cut to -2, so completions are 1 - 2
  // = -1, while the prompt and total sums stop at kMax.
  EXPECT_EQ(months.back(), (DesktopUsageMonth{"2025-02", 3, kMax, -1, kMax}));
}

class PallastroTrafficTest : public test_support::AccountFixture {};

TEST_F(PallastroTrafficTest, SumsTheServicesTotalsAndTheFirstPagesMonths) {
  const auto identity = ensure_pallastro_identity(account());
  ASSERT_TRUE(identity);
  // Filed under the token held now; the traffic call replaces that token and must still find both
  // records.
  service.add_usage_record(
      identity->token,
      {{"created_at", "2024-05-03"}, {"prompt_tokens", 10}, {"completion_tokens", 5}, {"amount", 3}});
  service.add_usage_record(identity->token, {{"created_at", "2024-06-03"},
                                             {"prompt_tokens", 1},
                                             {"completion_tokens", 2},
                                             {"total_tokens", 4},
                                             {"amount", 4}});
  const auto usage = recharge_traffic(account());
  ASSERT_TRUE(usage) << usage.error().chain();
  DesktopUsageSummary expected;
  expected.total_calls = 2;
  expected.total_input_tokens = 11;
  expected.total_output_tokens = 7;
  // The service's own non-zero total is taken as it is, although input and output add up to 18.
  // The May figure of 15 below does come from the parts, since that record has no total_tokens.
  expected.total_tokens = 4;
  expected.total_amount = 7;
  expected.months = {{"2024-05", 1, 10, 5, 15}, {"2024-06", 1, 1, 2, 4}};
  EXPECT_EQ(*usage, expected);

  // The registration was refreshed first, with a new token.
  const std::string token = (*read_pallastro_identity(identity_file()))->token;
  const auto totals = service.requests_for("/api/client/usage").at(0);
  EXPECT_EQ(totals.method, "GET");
  EXPECT_EQ(totals.header("X-Client-Token"), token);
  EXPECT_EQ(totals.header("Authorization"), "Bearer " + token);
  const auto page = service.requests_for("/api/client/usage/page").at(0);
  // Just the first page is fetched, so the months cover at most 100 records, while the overall
  // totals come from the service.
  EXPECT_EQ(page.body, R"({"page":1,"page_size":100})");
  EXPECT_EQ(page.header("X-Client-Token"), token);
  EXPECT_EQ(page.header("Authorization"), "Bearer " + token);
}

TEST_F(PallastroTrafficTest, TotalsFallBackToTheirPartsAndFailuresNameTheirRequest) {
  ASSERT_TRUE(ensure_pallastro_identity(account()));
  service.reply_next(
      "/api/client/usage", 200,
      R"({"code":0,"data":{"total_input":"9223372036854775807","total_output":5,"total_tokens":0}})");
  service.reply_next("/api/client/usage/page", 200, R"({"code":0,"data":{"total":"3","total_amount":2.9}})");
  const auto usage = recharge_traffic(account());
  ASSERT_TRUE(usage) << usage.error().chain();
  // A total of 0 is replaced by input plus output, here kMax + 5, which is clamped to kMax.
  EXPECT_EQ(usage->total_tokens, kMax);
  EXPECT_EQ(usage->total_calls, 3);
  // 2.9 is cut to 2, and the call count above came as the text "3".
  EXPECT_EQ(usage->total_amount, 2);
  EXPECT_TRUE(usage->months.empty());

  const std::size_t pages_before = service.requests_for("/api/client/usage/page").size();
  service.reply_next("/api/client/usage", 200, R"({"code":0,"data":null})");
  EXPECT_EQ(recharge_traffic(account()).error().message(), "Pallastro usage response missing data");
  // Missing totals end the call before the page is requested.
  EXPECT_EQ(service.requests_for("/api/client/usage/page").size(), pages_before);

  // Only the page is scripted; the totals request before it gets the service's normal answer.
  service.reply_next("/api/client/usage/page", 200, R"({"code":1})");
  EXPECT_EQ(recharge_traffic(account()).error().message(), "Pallastro usage page failed");
  service.reply_next("/api/client/usage", 502, "down");
  EXPECT_EQ(recharge_traffic(account()).error().message(), "Pallastro usage failed: 502 Bad Gateway down");
}

}  // namespace
}  // namespace brovanthe
