#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_error.h"

namespace brovanthe {

// The replies of the account service. Each is read strictly from the whole body: one JSON value
// (object, or array of the fields in declared order) with only whitespace around it; exact key
// names, unknown keys skipped, repeated fields refused, within kServiceReplyValueBudget values taken
// in. Errors read "{message} at line {} column {}".

// POST /api/client/register
struct PallastroRegisterData {
  std::string member_id;
  std::string token;
};

// POST /api/purchase/balance
struct PallastroBalanceData {
  std::int64_t balance = 0;
  std::int64_t total_recharge = 0;
  std::int64_t total_consume = 0;
};

// POST /api/purchase/create
struct PallastroPurchaseData {
  std::string id;
  std::int64_t amount = 0;
  std::int64_t quantity = 0;
};

// GET /api/client/usage: numbers or numeric text, as the service keeps them; null when absent.
struct PallastroUsageStatsData {
  nlohmann::json total_input;
  nlohmann::json total_output;
  nlohmann::json total_tokens;
};

// One usage record, kept whole (a repeated key keeps its last value).
using PallastroUsageRecord = nlohmann::json::object_t;

// POST /api/client/usage/page
struct PallastroUsagePageData {
  nlohmann::json total;
  nlohmann::json total_amount;
  std::vector<PallastroUsageRecord> list;
};

// The envelope of every reply: code 0 is success with the payload in `data`; any other code is a
// failure that `message` describes. POST /api/purchase/activate carries any JSON value as data.
template <typename Payload>
struct PallastroEnvelope {
  std::int64_t code = 0;
  std::optional<std::string> message;
  std::optional<Payload> data;

  static JsonResult<PallastroEnvelope> deserialize(std::string_view body);
};

extern template struct PallastroEnvelope<PallastroRegisterData>;
extern template struct PallastroEnvelope<PallastroBalanceData>;
extern template struct PallastroEnvelope<PallastroPurchaseData>;
extern template struct PallastroEnvelope<PallastroUsageStatsData>;
extern template struct PallastroEnvelope<PallastroUsagePageData>;
extern template struct PallastroEnvelope<nlohmann::json>;

}  // namespace brovanthe
