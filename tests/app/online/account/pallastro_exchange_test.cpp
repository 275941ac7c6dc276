/*
 * Pins the error text for each way an exchange with the service can go wrong. Most tests script
 * one reply on the fake, make one call and compare the whole message. The HTTP status is judged
 * first, then the JSON envelope with its data, then the code, and last whether data is there at
 * all. Balance errors quote the reply, cut to a fixed length, while registration errors do not,
 * because that reply can hold a token.
 */
#include "app/online/account/pallastro_exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "app/online/account/account_fixture.h"
#include "app/online/account/pallastro_recharge.h"
#include "app/online/account/pallastro_registration.h"

namespace brovanthe {
namespace {

class PallastroExchangeTest : public test_support::AccountFixture {};

// Turns success into a plain word, so that good and bad rows can be compared in the same way.
std::string failure_of(const Result<PallastroBalanceData>& result) {
  return result ? "ok" : result.error().message();
}

TEST_F(PallastroExchangeTest, JudgesStatusThenEnvelopeThenData) {
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  // Any 2xx status passes, as the 201 row shows, and a redirect is reported rather than followed.
  // Columns count from 1: in the row with balance "5", column 31 is the closing quote of that
  // value, and a missing field is reported at the brace that closes data, column 49 in the next
  // row. An empty message is used as it stands; only an absent one brings in the general text.
  const Case cases[] = {
      {401, "no token", "Pallastro balance failed: 401 Unauthorized no token"},
      {502, "", "Pallastro balance failed: 502 Bad Gateway "},
      {599, "odd", "Pallastro balance failed: 599 <unknown status code> odd"},
      {301, "moved", "Pallastro balance failed: 301 Moved Permanently moved"},
      {200, "oops", "invalid Pallastro balance response: expected value at line 1 column 1; oops"},
      {200, R"({"code":0,"data":{"balance":"5"}})",
       "invalid Pallastro balance response: invalid type: string \"5\", expected i64 at line 1 column 31; "
       R"({"code":0,"data":{"balance":"5"}})"},
      {200, R"({"code":0,"data":{"balance":1,"total_recharge":2}})",
       "invalid Pallastro balance response: missing field `total_consume` at line 1 column 49; "
       R"({"code":0,"data":{"balance":1,"total_recharge":2}})"},
      {200, R"({"code":7,"message":"account frozen","data":null})", "account frozen"},
      // The data is read before the code is looked at.
      {200, R"({"code":7,"message":"account frozen","data":{}})",
       "invalid Pallastro balance response: missing field `balance` at line 1 column 46; "
       R"({"code":7,"message":"account frozen","data":{}})"},
      {200, R"({"code":7,"message":""})", ""},
      {200, R"({"code":7})", "Pallastro balance failed"},
      {200, R"({"code":0})", "Pallastro balance response missing data"},
      {200, R"({"code":0,"data":null})", "Pallastro balance response missing data"},
      {201, R"({"code":0,"data":{"balance":1,"total_recharge":2,"total_consume":3}})", "ok"},
  };
  const PallastroIdentity identity{"m", "n", "x", "t"};
  for (const Case& c : cases) {
    // The scripted reply serves the next request only, so each row sets its own just before the
    // call.
    service.reply_next("/api/purchase/balance", c.status, c.body);
    EXPECT_EQ(failure_of(fetch_pallastro_balance(account(), identity)), c.error) << c.status << " " << c.body;
  }
}

TEST_F(PallastroExchangeTest, RegistrationFailuresNameTheRegistration) {
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  // Even the status failure leaves out the body here. Errors of shape give only a position: in the
  // row where data is a string, column 36 is that string's closing quote. The last row lacks its
  // outer brace, so the text ends at column 62 and is called malformed instead.
  const Case cases[] = {
      {500, "oops", "Pallastro register failed: 500 Internal Server Error"},
      {200, R"({"code":0,"data":null})", "Pallastro register response missing data"},
      {200, R"({"code":3,"message":"bad signature"})", "bad signature"},
      {200, R"({"code":3})", "Pallastro register failed"},
      // The reply carries the client token: it is never quoted, nor any value of it, wherever the
      // token stands.
      {200, R"({"code":0,"data":"CLIENT-TOKEN-LEAK"})",
       "invalid Pallastro register response: JSON of an unexpected shape at line 1 column 36"},
      {200, R"({"code":"CLIENT-TOKEN-LEAK","data":null})",
       "invalid Pallastro register response: JSON of an unexpected shape at line 1 column 27"},
      {200, R"({"code":0,"message":["CLIENT-TOKEN-LEAK"]})",
       "invalid Pallastro register response: JSON of an unexpected shape at line 1 column 20"},
      {200, R"({"code":0,"data":{"member_id":"CLIENT-TOKEN-LEAK","token":7}})",
       "invalid Pallastro register response: JSON of an unexpected shape at line 1 column 59"},
      {200, R"({"code":0,"data":{"member_id":5,"token":"CLIENT-TOKEN-LEAK"}})",
       "invalid Pallastro register response: JSON of an unexpected shape at line 1 column 31"},
      {200, R"({"code":0,"data":{"member_id":"m","token":"CLIENT-TOKEN-LEAK"})",
       "invalid Pallastro register response: malformed JSON at line 1 column 62"},
  };
  for (const Case& c : cases) {
    service.reply_next("/api/client/register", c.status, c.body);
    const auto registered = register_pallastro_machine(account(), "m-1");
    // The whole chain is taken, not just the top message, so a token quoted by an inner cause
    // would show as well.
    const std::string error = registered ? "ok" : registered.error().chain();
    EXPECT_EQ(error, c.error) << c.body;
    // Holds apart from the exact text, so it still guards the token if the expected messages are
    // edited.
    EXPECT_EQ(error.find("LEAK"), std::string::npos) << c.body;
  }
}

TEST_F(PallastroExchangeTest, QuotedRepliesAreCutToTwoHundredCharacters) {
  // The body has 204 characters, and the last four must be missing from both messages. The limit
  // covers the quoted part alone, not the words before it.
  const std::string body = std::string(200, 'a') + "tail";
  const std::pair<int, std::string> cases[] = {
      {500, "Pallastro balance failed: 500 Internal Server Error " + std::string(200, 'a')},
      {200,
       "invalid Pallastro balance response: expected value at line 1 column 1; " + std::string(200, 'a')},
  };
  for (const auto& [status, error] : cases) {
    service.reply_next("/api/purchase/balance", status, body);
    EXPECT_EQ(failure_of(fetch_pallastro_balance(account(), {"m", "n", "x", "t"})), error) << status;
  }
}

TEST_F(PallastroExchangeTest, CleartextOffLoopbackIsRefusedBeforeSending) {
  PallastroAccount remote = account();
  // Only the address differs from the account that works in the other tests. The error names the
  // refusal and not a failed connection, which shows that the check comes before any attempt to
  // connect.
  remote.base_url = "http://192.0.2.1";
  EXPECT_EQ(failure_of(fetch_pallastro_balance(remote, {"m", "n", "x", "t"})),
            "Pallastro balance request failed: refusing base url: unencrypted http off this machine");
}

TEST_F(PallastroExchangeTest, ARequestPastItsTimeLimitFailsAsNotSent) {
  PallastroAccount impatient = account();
  // The limit of 200 milliseconds runs out long before the reply is due after 30 seconds, so the
  // result does not depend on the speed of the machine.
  impatient.request_limit = std::chrono::milliseconds(200);
  service.delay_replies(std::chrono::seconds(30));
  const auto balance = fetch_pallastro_balance(impatient, {"m", "n", "x", "t"});
  ASSERT_FALSE(balance);
  // The words "request failed" mark a call that got no answer; an answer with a bad status says
  // "failed" and gives the status.
  EXPECT_THAT(balance.error().message(), ::testing::StartsWith("Pallastro balance request failed: "));
  // The first letter is left out so that both "Timed out" and "timed out" match.
  EXPECT_THAT(balance.error().message(), ::testing::HasSubstr("imed out"));
}

TEST_F(PallastroExchangeTest, BodiesThatAreNotUtf8AreReadWithReplacements) {
  // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, and the text
  // on both sides of it stays readable in the error.
  service.reply_next("/api/purchase/balance", 500, "bad \xff byte");
  const auto balance = fetch_pallastro_balance(account(), {"m", "n", "x", "t"});
  ASSERT_FALSE(balance);
  EXPECT_EQ(balance.error().message(),
            "Pallastro balance failed: 500 Internal Server Error bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace brovanthe
