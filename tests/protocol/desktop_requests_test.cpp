/*
 * Feeds JSON bodies to the deserialize functions of the desktop requests and checks both the
 * values read and the exact refusals. Refused bodies run through one table, where refusal_of
 * reduces the different result types to a common Refusal. The remaining tests cover what must be
 * accepted: object and array forms, the full signed range, text after the first value, and very
 * deep unknown members. Error texts are compared whole, so a change of wording or of a counted
 * column fails here.
 */
#include "protocol/desktop_requests.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

namespace brovanthe {
namespace {

constexpr auto kSyntax = JsonErrorCategory::syntax;
constexpr auto kData = JsonErrorCategory::data;

// What a failed reading tells the gateway: the category and the client's text.
struct Refusal {
  JsonErrorCategory category;
  std::string text;
};

using BodyReader = std::optional<Refusal> (*)(std::string_view body);

// Each instantiation has the signature of BodyReader, so a single table can hold readers for
// different request types. An accepted body gives nullopt, which the table test treats as a
// failure.
template <typename Request>
std::optional<Refusal> refusal_of(std::string_view body) {
  const auto result = Request::deserialize(body);
  if (result) return std::nullopt;
  return Refusal{result.error().category(), result.error().text_with_path()};
}

struct RefusalCase {
  BodyReader read;
  std::string body;
  JsonErrorCategory category;
  std::string text;
};

TEST(DesktopRequestsTest, RefusesBodiesWithPathCategoryAndPosition) {
  const auto pick = refusal_of<DesktopPickRequest>;
  const auto open = refusal_of<DesktopOpenHistoryRequest>;
  const auto remove = refusal_of<DesktopDeleteHistoryRequest>;
  const auto login = refusal_of<DesktopRelayLoginRequest>;
  const auto recharge = refusal_of<DesktopRechargeRequest>;
  // The two ends of the range fail differently. One above INT64_MAX is still reported as an
  // integer, with an invalid value, while one below INT64_MIN is reported as a floating point
  // number, rounded to -9223372036854776000.0. `100.0` and `1e2` are refused although their value
  // is whole.
  const auto payment = refusal_of<DesktopRechargePaymentRequest>;
  // The names are matched with their case, so `Shell` is unknown. A target of the wrong kind, such
  // as 0 or null, is a syntax error, whereas a wrong kind of value for `code` is a data error.
  const std::string targets = "one of `shell`, `codex`, `claude`, `brindaq`, `quenderly`";
  const RefusalCase cases[] = {
      // The body as a whole.
      {recharge, "", kSyntax, "EOF while parsing a value at line 1 column 0"},
      {recharge, "  \n ", kSyntax, "EOF while parsing a value at line 2 column 1"},
      {recharge, "code", kSyntax, "expected value at line 1 column 1"},
      {recharge, "{\"code\":\"a\"", kSyntax, "EOF while parsing an object at line 1 column 11"},
      {recharge, "\"code\"", kData,
       "invalid type: string \"code\", expected struct DesktopRechargeRequest at line 1 column 6"},
      {recharge, "17", kData,
       "invalid type: integer `17`, expected struct DesktopRechargeRequest at line 1 column 2"},
      {remove, "null", kData,
       "invalid type: null, expected struct DesktopDeleteHistoryRequest at line 1 column 4"},
      {open, "true", kData,
       "invalid type: boolean `true`, expected struct DesktopOpenHistoryRequest at line 1 column 4"},
      {recharge, "{}", kData, "missing field `code` at line 1 column 2"},
      {recharge, "{\"Code\":\"x\"}", kData, "missing field `code` at line 1 column 12"},
      {recharge, "{\"code\":\"a\",\"code\":\"a\"}", kData, "duplicate field `code` at line 1 column 19"},
      {recharge, "[]", kData,
       "invalid length 0, expected struct DesktopRechargeRequest with 1 element at line 1 column 2"},
      {recharge, "[\"a\",\"b\"]", kSyntax, "trailing characters at line 1 column 6"},
      {recharge, "[\"a\",]", kSyntax, "trailing comma at line 1 column 6"},
      {login, "{\"captcha_key\":\"k\"}", kData, "missing field `captcha_code` at line 1 column 19"},
      {login, "[\"k\"]", kData,
       "invalid length 1, expected struct DesktopRelayLoginRequest with 2 elements at line 1 column 5"},
      {payment, "{}", kData, "missing field `amount_yuan` at line 1 column 2"},
      {open, "{\"entry_id\":\"e\",\"x\":1,\"entry_id\":\"e\"}", kData,
       "duplicate field `entry_id` at line 1 column 33"},
      // A value inside a member or an element: its path in front.
      {recharge, "{\"code\":5}", kData,
       "code: invalid type: integer `5`, expected a string at line 1 column 9"},
      {recharge, "[null]", kData, "[0]: invalid type: null, expected a string at line 1 column 5"},
      {recharge, "{\"code\":\"a", kSyntax, "code: EOF while parsing a string at line 1 column 10"},
      {login, "{\"captcha_key\":\"k\",\"captcha_code\":[\"1\"]}", kData,
       "captcha_code: invalid type: sequence, expected a string at line 1 column 34"},
      {recharge, "{\"extra\":{\"deep\":[1,2,}]},\"code\":\"x\"}", kSyntax,
       "extra: expected value at line 1 column 23"},
      {recharge, "{\"extra\":tru,\"code\":\"x\"}", kSyntax, "extra: expected ident at line 1 column 13"},
      {recharge, "{\"a\\u0062\":[}", kSyntax, "ab: expected value at line 1 column 13"},
      // Enumerations: a name, or the one-member object form.
      {pick, "{\"target\":\"Shell\"}", kData,
       "target: unknown variant `Shell`, expected " + targets + " at line 1 column 17"},
      {pick, "{\"target\":0}", kSyntax, "target: expected value at line 1 column 11"},
      {pick, "{\"target\":null}", kSyntax, "target: expected value at line 1 column 11"},
      {pick, "{\"target\":[\"shell\"]}", kSyntax, "target: expected value at line 1 column 11"},
      {pick, "{\"target\":{}}", kSyntax, "target: expected value at line 1 column 12"},
      {pick, "{\"target\":{\"shell\":null,\"codex\":null}}", kSyntax,
       "target: expected value at line 1 column 23"},
      {pick, "{\"target\":{\"shell\":1}}", kData,
       "target: invalid type: integer `1`, expected unit at line 1 column 20"},
      {pick, "{\"target\":{\"shel\":null}}", kData,
       "target: unknown variant `shel`, expected " + targets + " at line 1 column 18"},
      {pick, "{\"target\":{1:null}}", kData,
       "target: invalid type: integer `1`, expected variant identifier at line 1 column 12"},
      {pick, "{\"current_cwd\":\"C:\\\\\"}", kData, "missing field `target` at line 1 column 22"},
      {pick, "{\"current_cwd\":null,\"current_cwd\":\"x\",\"target\":\"shell\"}", kData,
       "duplicate field `current_cwd` at line 1 column 34"},
      {pick, "[\"shell\"]", kData,
       "invalid length 1, expected struct DesktopPickRequest with 2 elements at line 1 column 9"},
      // The amount: a 64-bit signed integer and nothing else.
      {payment, "{\"amount_yuan\":9223372036854775808,\"method\":\"wechat\"}", kData,
       "amount_yuan: invalid value: integer `9223372036854775808`, expected i64 at line 1 column 34"},
      {payment, "{\"amount_yuan\":-9223372036854775809}", kData,
       "amount_yuan: invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column "
       "35"},
      {payment, "{\"amount_yuan\":100.0}", kData,
       "amount_yuan: invalid type: floating point `100.0`, expected i64 at line 1 column 20"},
      {payment, "{\"amount_yuan\":1e2}", kData,
       "amount_yuan: invalid type: floating point `100.0`, expected i64 at line 1 column 18"},
      {payment, "{\"amount_yuan\":1.5}", kData,
       "amount_yuan: invalid type: floating point `1.5`, expected i64 at line 1 column 18"},
      {payment, "{\"amount_yuan\":\"100\"}", kData,
       "amount_yuan: invalid type: string \"100\", expected i64 at line 1 column 20"},
      {payment, "[null,\"wechat\"]", kData, "[0]: invalid type: null, expected i64 at line 1 column 5"},
      {payment, "[100,7]", kData, "[1]: invalid type: integer `7`, expected a string at line 1 column 6"},
  };
  for (const RefusalCase& c : cases) {
    const std::optional<Refusal> refusal = c.read(c.body);
    // Stops the test here, since the checks below dereference the refusal.
    ASSERT_TRUE(refusal.has_value()) << c.body;
    EXPECT_EQ(refusal->text, c.text) << c.body;
    EXPECT_EQ(refusal->category, c.category) << c.body;
  }
}

TEST(DesktopRequestsTest, ReadsObjectAndArrayForms) {
  struct PickCase {
    std::string body;
    DesktopPickRequest expected;
  };
  // An object may leave out current_cwd, but an array must hold both elements, with null standing
  // for no folder. An empty string is a folder value of its own and stays distinct from null.
  const PickCase picks[] = {
      {R"({"target":"codex"})", {TerminalTarget::Codex, std::nullopt}},
      {R"({"target":"codex","current_cwd":null})", {TerminalTarget::Codex, std::nullopt}},
      {R"({"current_cwd":"C:\\work","target":{"shell":null}})", {TerminalTarget::Shell, "C:\\work"}},
      {R"(["quenderly",""])", {TerminalTarget::Quenderly, ""}},
      {" [ \"brindaq\" , null ] ", {TerminalTarget::Brindaq, std::nullopt}},
  };
  for (const PickCase& c : picks) {
    const auto result = DesktopPickRequest::deserialize(c.body);
    ASSERT_TRUE(result) << c.body << ": " << result.error().text_with_path();
    EXPECT_EQ(result.value(), c.expected) << c.body;
  }

  // The unknown member `x` is skipped with all that is nested in it.
  EXPECT_EQ(DesktopOpenHistoryRequest::deserialize(R"({"entry_id":"e1","x":{"y":[1,{"z":null}]}})").value(),
            DesktopOpenHistoryRequest{"e1"});
  // An empty id counts as present; reading does not judge the contents.
  EXPECT_EQ(DesktopDeleteHistoryRequest::deserialize(R"([""])").value(), DesktopDeleteHistoryRequest{""});
  // The body names the members in the opposite order to the struct, so they must be matched by
  // name. The extra parentheses keep the macro from splitting the braces at the comma.
  EXPECT_EQ(DesktopRelayLoginRequest::deserialize(R"({"captcha_code":"7k2f","captcha_key":"ck"})").value(),
            (DesktopRelayLoginRequest{"ck", "7k2f"}));
  EXPECT_EQ(DesktopRechargeRequest::deserialize(R"(["充值码"])").value(), DesktopRechargeRequest{"充值码"});
}

TEST(DesktopRequestsTest, ReadsEverySignedAmount) {
  struct AmountCase {
    std::string amount;
    std::int64_t expected;
  };
  // The last two are the outermost accepted values; the refusal table holds their neighbours, one
  // step further out.
  const AmountCase cases[] = {
      {"100", 100},
      {"0", 0},
      {"-5", -5},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const AmountCase& c : cases) {
    // The amount is spliced in without quotes so that it is read as a JSON number; a quoted "100"
    // is refused.
    const auto result =
        DesktopRechargePaymentRequest::deserialize(R"({"method":"alipay","amount_yuan":)" + c.amount + "}");
    ASSERT_TRUE(result) << c.amount << ": " << result.error().text_with_path();
    EXPECT_EQ(result.value(), (DesktopRechargePaymentRequest{c.expected, "alipay"})) << c.amount;
  }
}

TEST(DesktopRequestsTest, ReadsOnlyTheFirstValueOfTheBody) {
  // Reading stops where the first value closes, so the second object's `5`, which would be refused
  // as a code, is never looked at. Surplus inside that value is different: `["a","b"]` is refused,
  // because its array has not closed after the one element.
  const char* bodies[] = {
      R"({"code":"x"} trailing text)",
      R"({"code":"x"}{"code":5})",
      R"({"code":"x"}])",
      R"(["x"]   [)",
  };
  for (const char* body : bodies) {
    const auto result = DesktopRechargeRequest::deserialize(body);
    ASSERT_TRUE(result) << body << ": " << result.error().text_with_path();
    EXPECT_EQ(result->code, "x") << body;
  }
}

TEST(DesktopRequestsTest, SkipsUnknownMembersNestedBeyondTheNestingLimit) {
  // Deep enough that a reader making a nested call for each bracket would be likely to run out of
  // stack.
  constexpr std::size_t kDepth = 100000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  const auto result = DesktopRechargeRequest::deserialize(R"({"deep":)" + deep + R"(,"code":"x"})");
  ASSERT_TRUE(result) << result.error().text_with_path();
  // The member after the deep one is still read, so skipping has to end exactly at the matching
  // bracket.
  EXPECT_EQ(result->code, "x");

  // The known member comes first and is complete, yet the body is still refused: a skipped value
  // must be well formed too. Here the second `{` already stands where a key is due.
  const std::string unclosed = R"({"code":"x","deep":)" + std::string(kDepth, '{');
  const auto refused = DesktopRechargeRequest::deserialize(unclosed);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().category(), kSyntax);
  // The path stays at the top-level member, however deep the fault lies.
  EXPECT_EQ(refused.error().path(), "deep");
}

}  // namespace
}  // namespace brovanthe
