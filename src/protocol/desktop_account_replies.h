#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json_writer.h"

namespace brovanthe {

// The account figures of the recharge routes, as the account service client fills them.

// POST /api/desktop/recharge/balance and /recharge/activate.
struct DesktopBalance {
  std::int64_t balance = 0;
  std::int64_t total_recharge = 0;
  std::int64_t total_consume = 0;

  bool operator==(const DesktopBalance&) const = default;
  void serialize(JsonWriter& out) const;
};

// POST /api/desktop/recharge/payment: a payment order.
struct DesktopPaymentResult {
  bool ok = false;
  std::string message;
  std::optional<std::string> purchase_id;
  std::int64_t amount = 0;
  std::int64_t quantity = 0;
  std::string method;
  std::optional<std::string> payment_url;

  bool operator==(const DesktopPaymentResult&) const = default;
  void serialize(JsonWriter& out) const;
};

// One month of token usage.
struct DesktopUsageMonth {
  // The month's label.
  std::string month;
  std::int64_t calls = 0;
  std::int64_t input_tokens = 0;
  std::int64_t output_tokens = 0;
  std::int64_t total_tokens = 0;

  bool operator==(const DesktopUsageMonth&) const = default;
  void serialize(JsonWriter& out) const;
};

// POST /api/desktop/recharge/traffic: token usage in total and per month.
struct DesktopUsageSummary {
  std::int64_t total_calls = 0;
  std::int64_t total_input_tokens = 0;
  std::int64_t total_output_tokens = 0;
  std::int64_t total_tokens = 0;
  std::int64_t total_amount = 0;
  std::vector<DesktopUsageMonth> months;

  bool operator==(const DesktopUsageSummary&) const = default;
  void serialize(JsonWriter& out) const;
};

}  // namespace brovanthe
