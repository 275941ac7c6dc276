/*
 * Pins down how the JSON bodies of Pallastro replies are parsed, including the exact error texts
 * with their line and column. PallastroEnvelope wraps a payload type, and its deserialize gives
 * either the filled envelope or the first error met. A large table runs bodies through several
 * payload types and compares outcomes; a second test looks at the values and defaults that
 * accepted bodies produce.
 */
#include "app/online/account/pallastro_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace brovanthe {
namespace {

// "ok", or the reader's error text as the client quotes it.
template <typename Payload>
std::string outcome(std::string_view body) {
  // Instantiations for different payloads share one signature, so the table can hold them as plain
  // function pointers.
  const auto read = PallastroEnvelope<Payload>::deserialize(body);
  return read ? "ok" : read.error().text();
}

using ReadBody = std::string (*)(std::string_view);

// "0,0,…,0": `count` values.
std::string zeros(std::size_t count) {
  // The text is 2 * count - 1 characters long for a count above zero, which is what places the
  // columns in the value limit cases.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "0" : ",0";
  return text;
}

// The read member picks the payload type, so one table can mix bodies for different replies.
struct Case {
  ReadBody read;
  std::string body;
  std::string outcome;
};

TEST(PallastroRepliesTest, RefusesMalformedAndMisshapenBodiesWithTheirTexts) {
  const auto balance = outcome<PallastroBalanceData>;
  const auto order = outcome<PallastroPurchaseData>;
  const auto registration = outcome<PallastroRegisterData>;
  const auto totals = outcome<PallastroUsageStatsData>;
  const auto page = outcome<PallastroUsagePageData>;
  // With plain JSON as the payload, data of whatever shape is accepted, so these cases reach the
  // nesting and value limits instead of a type error.
  const auto activation = outcome<nlohmann::json>;
  // Columns count from 1, and a wrongly typed scalar is reported at its last character:
  // {"code":"0"} fails at 11, the closing quote. A missing field is reported at the closing brace.
  // Objects may also come as arrays of their fields in order; too few elements is a length error
  // unless the rest have defaults, and extra ones are trailing characters. For the nesting limit,
  // the text before the brackets takes 17 columns, so the 127th bracket, level 128 with the
  // envelope, stands at 144. The 100,000 values fit if keys count too: envelope, two keys, code
  // and array leave room for 99,995 zeros.
  const Case cases[] = {
      // The envelope.
      {balance, R"({"message":"x"})", "missing field `code` at line 1 column 15"},
      {balance, R"({"code":"0"})", "invalid type: string \"0\", expected i64 at line 1 column 11"},
      {balance, R"({"code":null})", "invalid type: null, expected i64 at line 1 column 12"},
      {balance, R"({"code":0,"code":0})", "duplicate field `code` at line 1 column 17"},
      {balance, R"([0,null])",
       "invalid length 2, expected struct PallastroEnvelope with 3 elements at line 1 column 8"},
      {balance, R"([0,null,null,1])", "trailing characters at line 1 column 14"},
      {balance, R"({"code":0,"message":5})",
       "invalid type: integer `5`, expected a string at line 1 column 21"},
      {balance, R"("ok")",
       "invalid type: string \"ok\", expected struct PallastroEnvelope at line 1 column 4"},
      {balance, "", "EOF while parsing a value at line 1 column 0"},
      {balance, R"({"code":0} x)", "trailing characters at line 1 column 12"},
      {balance, R"({"code":0)", "EOF while parsing an object at line 1 column 9"},
      {balance, R"({"code":0,)", "EOF while parsing a value at line 1 column 10"},
      {balance, R"({"code":0,})", "trailing comma at line 1 column 11"},
      {balance, R"({"code" 0})", "expected `:` at line 1 column 9"},
      {balance, R"({code:0})", "key must be a string at line 1 column 2"},
      {balance, R"({"code":0,"x":nul})", "expected ident at line 1 column 18"},
      {balance, "{\"code\":0,\"message\":\"a\nb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      // Faults stop the read where they are, whatever follows.
      {balance, R"({"code":"0","data":{)", "invalid type: string \"0\", expected i64 at line 1 column 11"},
      // Payloads.
      {balance, R"({"code":0,"data":"5"})",
       "invalid type: string \"5\", expected struct PallastroBalanceData at line 1 column 20"},
      {balance, R"({"code":0,"data":{"balance":12.5}})",
       "invalid type: floating point `12.5`, expected i64 at line 1 column 32"},
      {balance, R"({"code":0,"data":{"balance":1e2}})",
       "invalid type: floating point `100.0`, expected i64 at line 1 column 31"},
      {balance, R"({"code":0,"data":{"balance":-0}})",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 30"},
      {balance, R"({"code":0,"data":{"balance":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 47"},
      {balance, R"({"code":0,"data":{"balance":"100"}})",
       "invalid type: string \"100\", expected i64 at line 1 column 33"},
      {balance, R"({"code":0,"data":{"balance":1}})", "missing field `total_recharge` at line 1 column 30"},
      {balance, R"({"code":0,"data":[1,2]})",
       "invalid length 2, expected struct PallastroBalanceData with 3 elements at line 1 column 22"},
      {order, R"({"code":0,"data":{"id":7,"amount":1,"quantity":1}})",
       "invalid type: integer `7`, expected a string at line 1 column 24"},
      {registration, R"({"code":0,"data":{"member_id":"m"}})", "missing field `token` at line 1 column 34"},
      {registration, R"({"code":0,"data":["m"]})",
       "invalid length 1, expected struct PallastroRegisterData with 2 elements at line 1 column 22"},
      {page, R"({"code":0,"data":{"list":null}})",
       "invalid type: null, expected a sequence at line 1 column 29"},
      {page, R"({"code":0,"data":{"list":[{},3]}})",
       "invalid type: integer `3`, expected a map at line 1 column 30"},
      {page, R"({"code":0,"data":[1,2,[],4]})", "trailing characters at line 1 column 26"},
      {totals, R"({"code":0,"data":true})",
       "invalid type: boolean `true`, expected struct PallastroUsageStatsData at line 1 column 21"},
      // Nesting: 127 levels, the envelope's own included, are read, the 128th refused; an unknown
      // member may nest deeper.
      {activation, R"({"code":0,"data":)" + std::string(126, '[') + std::string(126, ']') + "}", "ok"},
      {activation, R"({"code":0,"data":)" + std::string(127, '[') + std::string(127, ']') + "}",
       "recursion limit exceeded at line 1 column 144"},
      {balance, R"({"code":0,"x":)" + std::string(1000, '[') + std::string(1000, ']') + "}", "ok"},
      // Values taken in: 100,000, the envelope's own included, are read, the next refused; the
      // values of an unknown member are only skipped.
      {activation, R"({"code":0,"data":[)" + zeros(99995) + "]}", "ok"},
      {activation, R"({"code":0,"data":[)" + zeros(99996) + "]}",
       "more than 100000 values at line 1 column 200008"},
      {page, R"({"code":0,"data":{"list":[{"a":[)" + zeros(99992) + "]}]}}",
       "more than 100000 values at line 1 column 200012"},
      {balance, R"({"code":0,"x":[)" + zeros(500000) + "]}", "ok"},
      // Accepted forms.
      {balance,
       " \t\r\n{\"code\":0,\"message\":null,\"data\":{\"balance\":5,\"total_recharge\":10,\"total_consume\":"
       "5}} \n",
       "ok"},
      {balance, R"({"code":0})", "ok"},
      {balance, R"([0,null,null])", "ok"},
      {balance, R"({"success":true,"code":1,"Data":5})", "ok"},
      {balance, R"({"code":0,"data":{"balance":-9223372036854775808,"total_recharge":0,"total_consume":0}})",
       "ok"},
      {order, R"({"code":0,"data":{"id":"A1","amount":100,"quantity":100}})", "ok"},
      {totals, R"({"code":0,"data":{}})", "ok"},
      {totals, R"({"code":0,"data":[]})", "ok"},
      {totals, R"({"code":0,"data":[1]})", "ok"},
      {page, R"({"code":0,"data":{"total":"3"}})", "ok"},
      {page, R"({"code":0,"data":{"list":[{"a":1,"a":2}]}})", "ok"},
      {activation, R"({"code":0,"data":"anything"})", "ok"},
  };
  // Some bodies run to a million characters, so a failure prints just the beginning.
  for (const Case& c : cases) EXPECT_EQ(c.read(c.body), c.outcome) << c.body.substr(0, 200);
}

TEST(PallastroRepliesTest, ReadsValuesAndDefaults) {
  const auto balance = PallastroEnvelope<PallastroBalanceData>::deserialize(
      R"({"code":0,"message":null,"data":{"balance":5,"total_recharge":10,"total_consume":5}})");
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->code, 0);
  // An explicit null reads as an absent message, not as an empty string.
  EXPECT_FALSE(balance->message);
  ASSERT_TRUE(balance->data);
  EXPECT_EQ(balance->data->balance, 5);
  EXPECT_EQ(balance->data->total_recharge, 10);

  // The array form fills code, message and data by position.
  const auto failure = PallastroEnvelope<PallastroBalanceData>::deserialize(R"([3,"bad signature",null])");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, 3);
  EXPECT_EQ(failure->message, "bad signature");
  EXPECT_FALSE(failure->data);

  // Keys in another case are someone else's: all three totals stay null.
  const auto camel = PallastroEnvelope<PallastroUsageStatsData>::deserialize(
      R"({"code":0,"data":{"totalInput":1,"totalOutput":2,"totalTokens":3}})");
  ASSERT_TRUE(camel && camel->data);
  EXPECT_TRUE(camel->data->total_input.is_null());
  EXPECT_TRUE(camel->data->total_tokens.is_null());

  // One element fills the first total and leaves the others null. The value stays the text "12";
  // turning it into a number is left to pallastro_usage_number.
  const auto one = PallastroEnvelope<PallastroUsageStatsData>::deserialize(R"({"code":0,"data":["12"]})");
  ASSERT_TRUE(one && one->data);
  EXPECT_EQ(one->data->total_input, "12");
  EXPECT_TRUE(one->data->total_output.is_null());

  const auto page = PallastroEnvelope<PallastroUsagePageData>::deserialize(
      R"({"code":0,"data":{"total":2,"list":[{"created_at":"2024-05-01","a":1,"a":2},{}]}})");
  ASSERT_TRUE(page && page->data);
  ASSERT_EQ(page->data->list.size(), 2u);
  // Inside a usage record a repeated key is allowed and the last value wins, whereas a repeated
  // envelope field is an error.
  EXPECT_EQ(page->data->list[0].at("a"), 2);
  EXPECT_TRUE(page->data->total_amount.is_null());

  // A list left out becomes an empty one, though the table above shows that a null list is
  // refused.
  const auto no_list = PallastroEnvelope<PallastroUsagePageData>::deserialize(R"({"code":0,"data":{}})");
  ASSERT_TRUE(no_list && no_list->data);
  EXPECT_TRUE(no_list->data->list.empty());
}

}  // namespace
}  // namespace brovanthe
