/*
 * Compares the exact JSON text written for replies, so member order, spacing and escaping count as
 * much as the values. Each reply is built in place and passed through written_json, with no state
 * shared between the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/api_error_body.h"
#include "protocol/desktop_account_replies.h"
#include "protocol/desktop_action_result.h"
#include "written_json.h"

namespace brovanthe {
namespace {

TEST(DesktopRepliesTest, ActionResultWritesAbsentIdAndPathAsNull) {
  EXPECT_EQ(written_json(DesktopActionResult{true, "pairing refreshed", std::nullopt, std::nullopt}),
            R"({"ok":true,"message":"pairing refreshed","session_id":null,"path":null})");
  // The id is parsed from upper-case digits without hyphens, but is written in lower case with
  // them.
  const SessionId id = SessionId::parse("67E5504410B1426F9247BB680E5FE0C8").value();
  EXPECT_EQ(written_json(DesktopActionResult{false, "目录\t\"x\"", id, "C:\\Users\\me"}),
            R"({"ok":false,"message":"目录\t\"x\"","session_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
            R"("path":"C:\\Users\\me"})");
}

TEST(DesktopRepliesTest, AccountFiguresKeepTheirSignAndFullWidth) {
  // The extremes of int64_t must come out digit for digit; a detour through double would round
  // INT64_MAX up to 9223372036854775808.
  EXPECT_EQ(written_json(DesktopBalance{-1, INT64_MIN, INT64_MAX}),
            R"({"balance":-1,"total_recharge":-9223372036854775808,"total_consume":9223372036854775807})");
  EXPECT_EQ(written_json(DesktopPaymentResult{false, "失败", std::nullopt, -100, 0, "wechat", std::nullopt}),
            R"({"ok":false,"message":"失败","purchase_id":null,"amount":-100,"quantity":0,"method":"wechat",)"
            R"("payment_url":null})");
  // `/`, `&` and `=` in the address are written as they are, without escapes.
  EXPECT_EQ(written_json(DesktopPaymentResult{true, "ok", "p-1", 1000, 1, "stripe", "https://pay/x?a=1&b=2"}),
            R"({"ok":true,"message":"ok","purchase_id":"p-1","amount":1000,"quantity":1,"method":"stripe",)"
            R"("payment_url":"https://pay/x?a=1&b=2"})");
  // A summary without months writes an empty array, not null, and its figures start at zero.
  EXPECT_EQ(written_json(DesktopUsageSummary{}),
            R"({"total_calls":0,"total_input_tokens":0,"total_output_tokens":0,"total_tokens":0,)"
            R"("total_amount":0,"months":[]})");
  EXPECT_EQ(written_json(
                DesktopUsageSummary{3, 10, 20, 30, -7, {{"2024-05", 1, 2, 3, 5}, {"2024-06", 2, 8, 17, 25}}}),
            R"({"total_calls":3,"total_input_tokens":10,"total_output_tokens":20,"total_tokens":30,)"
            R"("total_amount":-7,"months":[)"
            R"({"month":"2024-05","calls":1,"input_tokens":2,"output_tokens":3,"total_tokens":5},)"
            R"({"month":"2024-06","calls":2,"input_tokens":8,"output_tokens":17,"total_tokens":25}]})");
}

TEST(DesktopRepliesTest, ErrorBodyHoldsOnlyTheMessage) {
  EXPECT_EQ(written_json(ApiErrorBody{"desktop integration unavailable"}),
            R"({"error":"desktop integration unavailable"})");
  EXPECT_EQ(written_json(ApiErrorBody{"充值金额必须在 1-100 元之间"}),
            R"({"error":"充值金额必须在 1-100 元之间"})");
  EXPECT_EQ(written_json(ApiErrorBody{"a\"b\\c\r\n\x01/"}), R"({"error":"a\"b\\c\r\n\u0001/"})");
  EXPECT_EQ(written_json(ApiErrorBody{}), R"({"error":""})");
}

}  // namespace
}  // namespace brovanthe
