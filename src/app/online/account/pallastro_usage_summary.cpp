/*
 * Reduces the service's loosely typed usage figures to 64-bit integers and adds them up by month.
 * Figures pass through pallastro_usage_number before they are used, and sums saturate, so extreme
 * values cannot cause signed overflow. Months collect in an ordered map under "YYYY-MM" keys,
 * whose text order is also their time order; the newest are therefore the last entries.
 */
#include "app/online/account/pallastro_usage_summary.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

using Limits = std::numeric_limits<std::int64_t>;

constexpr std::size_t kMonthsShown = 12;

// Overflow needs two operands of the same sign, so the sign of b alone tells which end was passed:
// the maximum plus 1 stays at the maximum.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? Limits::max() : Limits::min();
}

std::int64_t saturating_truncation(double value) {
  // 2^63 is the first double past the range; -2^63 itself still fits.
  constexpr double kBeyond = 9223372036854775808.0;
  // NaN has to go first: it fails both range comparisons and would reach the cast, which is
  // undefined for it. The two range tests protect the cast in the same way. Within the range, -2.7
  // gives -2.
  if (std::isnan(value)) return 0;
  if (value >= kBeyond) return Limits::max();
  if (value < -kBeyond) return Limits::min();
  return static_cast<std::int64_t>(std::trunc(value));
}

std::int64_t decimal_or_zero(std::string_view text) {
  text = trim_white_space(text);
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // A digit must follow the sign. Without this test "+-5" would lose its plus below and be read as
  // -5; here it gives 0.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return 0;
  // from_chars takes a minus sign but not a plus.
  if (text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up, so "12.5" gives 0 rather than 12. Text beyond the 64-bit
  // range also gives 0, unlike JSON numbers, which are held at the limit.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// The creation time's month, "YYYY-MM", when the record has one.
std::optional<std::string> record_month(const PallastroUsageRecord& record) {
  auto found = record.find("created_at");
  // The second spelling is tried only when the first key is absent, not when its value is
  // unusable.
  if (found == record.end()) found = record.find("createdAt");
  if (found == record.end()) return std::nullopt;
  std::string text;
  if (found->second.is_string()) {
    text = found->second.get<std::string>();
  } else if (found->second.is_number()) {
    text = found->second.dump();
  } else {
    return std::nullopt;
  }
  const std::string_view time = trim_white_space(text);
  const auto digit = [&](std::size_t i) { return time[i] >= '0' && time[i] <= '9'; };
  // The length is tested first so that the digit checks stay inside the text. "2024/03/05" passes,
  // while 1700000000 has a digit where the separator belongs and gives no month.
  if (time.size() < 7 || !digit(0) || !digit(1) || !digit(2) || !digit(3) ||
      (time[4] != '-' && time[4] != '/') || !digit(5) || !digit(6)) {
    return std::nullopt;
  }
  std::string month(time.substr(0, 7));
  // Both separators end up under one key, so "2024/03" and "2024-03" are summed together.
  month[4] = '-';
  return month;
}

std::int64_t record_number(const PallastroUsageRecord& record, const char* key) {
  const auto found = record.find(key);
  return found == record.end() ? 0 : pallastro_usage_number(found->second);
}

// The stated total when it is above 0, else the sum of its parts.
std::int64_t total_or_sum(std::int64_t total, std::int64_t input, std::int64_t output) {
  return total > 0 ? total : saturating_add(input, output);
}

}  // namespace

std::int64_t pallastro_usage_number(const nlohmann::json& value) {
  // Unsigned values come first because is_number_integer is true for them as well; read as signed,
  // one above the maximum would turn negative.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(Limits::max()) ? Limits::max()
                                                              : static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return saturating_truncation(value.get<double>());
  if (value.is_string()) return decimal_or_zero(value.get_ref<const std::string&>());
  return 0;
}

std::vector<DesktopUsageMonth> pallastro_usage_months(const std::vector<PallastroUsageRecord>& records) {
  std::map<std::string, DesktopUsageMonth> months;
  for (const PallastroUsageRecord& record : records) {
    auto month = record_month(record);
    if (!month) continue;
    const std::int64_t input = record_number(record, "prompt_tokens");
    const std::int64_t output = record_number(record, "completion_tokens");
    // The first record of a month creates its entry, and later ones add to it.
    DesktopUsageMonth& sums = months[*month];
    sums.month = *month;
    sums.calls = saturating_add(sums.calls, 1);
    sums.input_tokens = saturating_add(sums.input_tokens, input);
    sums.output_tokens = saturating_add(sums.output_tokens, output);
    // The fallback applies to each record before summing. A record stating 50 and one stating 0
    // with 10 in and 5 out make 65 together.
    sums.total_tokens =
        saturating_add(sums.total_tokens, total_or_sum(record_number(record, "total_tokens"), input, output));
  }
  std::vector<DesktopUsageMonth> newest;
  // The comparison keeps the unsigned subtraction from wrapping when there are few months. With 15
  // months, the oldest 3 are skipped.
  const std::size_t skipped = months.size() > kMonthsShown ? months.size() - kMonthsShown : 0;
  auto first = months.begin();
  std::advance(first, skipped);
  for (auto it = first; it != months.end(); ++it) newest.push_back(std::move(it->second));
  return newest;
}

DesktopUsageSummary pallastro_usage_summary(const PallastroUsageStatsData& totals,
                                            const PallastroUsagePageData& page) {
  DesktopUsageSummary summary;
  // The number of calls is the total the page states, not the length of its list, which may cover
  // only part of them.
  summary.total_calls = pallastro_usage_number(page.total);
  summary.total_input_tokens = pallastro_usage_number(totals.total_input);
  summary.total_output_tokens = pallastro_usage_number(totals.total_output);
  summary.total_tokens = total_or_sum(pallastro_usage_number(totals.total_tokens), summary.total_input_tokens,
                                      summary.total_output_tokens);
  summary.total_amount = pallastro_usage_number(page.total_amount);
  summary.months = pallastro_usage_months(page.list);
  return summary;
}

}  // namespace brovanthe
