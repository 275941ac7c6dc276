#include "app/online/exchange/online_exchange.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/loopback_http_server.h"

namespace brovanthe {
namespace {

using fakes::HttpReply;

// Records the failure the exchange hands to the client's wording.
struct Recorded {
  std::optional<ExchangeFailure> failure;
  ExchangeWording wording() {
    return [this](const ExchangeFailure& seen) {
      failure = seen;
      return Error("worded");
    };
  }
};

class OnlineExchangeTest : public ::testing::Test {
 protected:
  HttpReply reply;
  fakes::LoopbackHttpServer server{0, [this](const fakes::ReceivedRequest&) { return reply; }};
  OnlineExchange exchange{std::chrono::seconds(10), nullptr};
};

TEST_F(OnlineExchangeTest, EachFailureReachesTheWordingWithItsStageAndAQuoteOfTheReply) {
  const std::string long_body = std::string(150, 'a') + std::string(100, 'z');
  const std::string cut_body = std::string(150, 'a') + std::string(50, 'z');
  std::string many_values = "[0";
  for (std::size_t i = 1; i < kServiceReplyValueBudget; ++i) many_values += ",0";
  many_values += "]";
  struct Case {
    const char* name;
    HttpReply reply;
    bool secret;
    ExchangeStage stage;
    std::string reason;
    std::optional<std::string> quoted;
  };
  const Case cases[] = {
      {"a status", {500, long_body}, false, ExchangeStage::status, "", cut_body},
      {"a status of a secret reply", {500, long_body}, true, ExchangeStage::status, "", std::nullopt},
      {"not JSON",
       {200, "{" + long_body},
       false,
       ExchangeStage::unreadable,
       "key must be a string at line 1 column 2",
       "{" + cut_body.substr(0, 199)},
      {"not JSON, secret",
       {200, "{\"token\":\"t0k\""},
       true,
       ExchangeStage::unreadable,
       "malformed JSON at line 1 column 14",
       std::nullopt},
      {"nested past the limit",
       {200, std::string(128, '[') + std::string(128, ']')},
       false,
       ExchangeStage::unreadable,
       "recursion limit exceeded at line 1 column 128",
       std::string(128, '[') + std::string(72, ']')},
      {"past the value budget",
       {200, many_values},
       false,
       ExchangeStage::unreadable,
       "more than 100000 values at line 1 column 199999",
       many_values.substr(0, 200)},
      {"a secret reply past the value budget",
       {200, many_values},
       true,
       ExchangeStage::unreadable,
       "JSON of an unexpected shape at line 1 column 199999",
       std::nullopt},
      {"past the size limit",
       {200, std::string(kServiceReplyLimit + 1, ' ')},
       false,
       ExchangeStage::body_failed,
       "reply body larger than 4194304 bytes",
       std::nullopt},
  };
  for (const Case& c : cases) {
    reply = c.reply;
    Recorded recorded;
    ExchangeRequest request{"GET", server.base_url() + "/"};
    request.secret_reply = c.secret;
    const auto read = exchange.json(request, recorded.wording());
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().message(), "worded") << c.name;
    ASSERT_TRUE(recorded.failure) << c.name;
    EXPECT_EQ(recorded.failure->stage, c.stage) << c.name;
    EXPECT_EQ(recorded.failure->reason, c.reason) << c.name;
    EXPECT_EQ(recorded.failure->quoted_body, c.quoted) << c.name;
  }
}

TEST_F(OnlineExchangeTest, ValuesNestedToTheLimitAreReadAndStatusesJudgedOnlyWhenAsked) {
  reply = {200, std::string(127, '[') + std::string(127, ']')};
  Recorded recorded;
  EXPECT_TRUE(exchange.json({"GET", server.base_url() + "/"}, recorded.wording()));

  reply = {503, R"({"code":7})"};
  ExchangeRequest request{"GET", server.base_url() + "/"};
  request.judge_status = false;
  const auto read = exchange.json(request, recorded.wording());
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (nlohmann::json{{"code", 7}}));
  EXPECT_FALSE(recorded.failure);
}

// Each of these would have reached the loopback server, the first two in clear.
TEST_F(OnlineExchangeTest, AnAddressThatIsNotCertainOrNotEncryptedIsNeverSentTo) {
  const std::string host_and_port = server.base_url().substr(std::string_view("http://").size());
  struct Case {
    std::string url;
    std::string reason;
  };
  const Case cases[] = {
      {host_and_port + "/?token=x", "refusing base url: not an absolute URL"},
      {"localhost:" + host_and_port.substr(host_and_port.find(':') + 1),
       "refusing base url: scheme is not http or https"},
      {server.base_url() + "/{x}", "refusing base url: not an absolute URL"},
      {server.base_url() + "/a|b", "refusing base url: not an absolute URL"},
      {server.base_url() + "/%zz", "refusing base url: not an absolute URL"},
      {"http://192.0.2.1/?token=x", "refusing base url: unencrypted http off this machine"},
  };
  for (const Case& c : cases) {
    Recorded recorded;
    EXPECT_FALSE(exchange.json({"GET", c.url}, recorded.wording())) << c.url;
    ASSERT_TRUE(recorded.failure) << c.url;
    EXPECT_EQ(recorded.failure->stage, ExchangeStage::not_sent) << c.url;
    EXPECT_EQ(recorded.failure->reason, c.reason) << c.url;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(QuotedReplyTest, CutsToTwoHundredCharactersNotBytes) {
  EXPECT_EQ(quoted_reply("short"), "short");
  std::string wide;
  for (int i = 0; i < 250; ++i) wide += "界";
  const std::string quoted = quoted_reply(wide);
  EXPECT_EQ(quoted.size(), 200u * 3);
  EXPECT_TRUE(wide.starts_with(quoted));
}

}  // namespace
}  // namespace brovanthe
