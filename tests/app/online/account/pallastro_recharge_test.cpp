/*
 * Exercises balance queries, recharge codes and payment orders against the fixture's test service.
 * Calls go through the public functions with the fixture's account, and the tests then inspect
 * both the result and the requests the service recorded. A call may register the machine again and
 * replace the stored token, so expected tokens are read from the identity file after the call.
 * Replies queued with reply_next stand in for the service's own answers where a failure is needed.
 */
#include "app/online/account/pallastro_recharge.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/online/account/account_fixture.h"
#include "app/online/account/ensure_pallastro_identity.h"

namespace brovanthe {
namespace {

using ::testing::StartsWith;

class PallastroRechargeTest : public test_support::AccountFixture {
 protected:
  // Reads the file anew on each call, since a refresh replaces the token. A failed read or a
  // missing file gives an empty string.
  std::string token() {
    auto identity = read_pallastro_identity(identity_file());
    return identity && identity->has_value() ? (*identity)->token : std::string();
  }
};

TEST_F(PallastroRechargeTest, BalanceIsAskedWithTheMachinesToken) {
  const auto balance = recharge_balance(account());
  ASSERT_TRUE(balance) << balance.error().chain();
  EXPECT_EQ(*balance, (DesktopBalance{1000, 0, 0}));
  const auto request = service.requests_for("/api/purchase/balance").at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("X-Client-Token"), token());
  // The balance goes by the client token alone; creating an order sends a bearer header instead.
  EXPECT_FALSE(request.has_header("Authorization"));
  EXPECT_EQ(request.body, "{}");
}

TEST_F(PallastroRechargeTest, RechargeCodesAreRedeemedOnceAndTheNewBalanceReturned) {
  service.add_recharge_code("RC-1", 100);
  struct Case {
    std::string code;
    std::string outcome;
  };
  // The cases depend on their order: the first redeems RC-1, raising the balance from 1000 to
  // 1100, so the second finds it used.
  const Case cases[] = {
      {" \tRC-1\n", "balance 1100, recharged 100"},
      {"RC-1", "recharge code already used"},
      {"RC-404", "unknown recharge code"},
  };
  for (const Case& c : cases) {
    const auto balance = recharge_activate(account(), {c.code});
    const std::string outcome =
        balance ? fmt::format("balance {}, recharged {}", balance->balance, balance->total_recharge)
                : balance.error().message();
    EXPECT_EQ(outcome, c.outcome) << c.code;
  }
  const auto activations = service.requests_for("/api/purchase/activate");
  // Three requests show that the used and the unknown code were refused by the service, not
  // beforehand.
  ASSERT_EQ(activations.size(), 3u);
  EXPECT_EQ(activations[0].body, R"({"code":"RC-1"})");
  // Each call refreshed the registration, and so the token.
  EXPECT_EQ(activations.back().header("X-Client-Token"), token());
}

TEST_F(PallastroRechargeTest, ActivationFailuresAndABalanceThatFailsAfterIt) {
  ASSERT_TRUE(ensure_pallastro_identity(account()));
  // An error code without a message leaves just the plain failure text; an HTTP failure, as below,
  // adds the status and the body.
  service.reply_next("/api/purchase/activate", 200, R"({"code":5})");
  EXPECT_EQ(recharge_activate(account(), {"X"}).error().message(), "Pallastro activate failed");
  service.reply_next("/api/purchase/activate", 404, "gone");
  EXPECT_EQ(recharge_activate(account(), {"X"}).error().message(),
            "Pallastro activate failed: 404 Not Found gone");

  // Any data, or none, with code 0 is a redemption; then the balance speaks.
  service.reply_next("/api/purchase/activate", 200, R"({"code":0,"data":[1,{"x":null}]})");
  // Activation succeeds here, so the error reported is that of the balance query which follows it.
  service.reply_next("/api/purchase/balance", 200, R"({"code":0})");
  EXPECT_EQ(recharge_activate(account(), {"X"}).error().message(), "Pallastro balance response missing data");
}

TEST_F(PallastroRechargeTest, BlankCodesAmountsAndMethodsAreRefusedBeforeAnythingIsSent) {
  // U+3000, the ideographic space, is trimmed like a space or tab, which leaves nothing of this
  // code.
  EXPECT_EQ(recharge_activate(account(), {" \t\u3000"}).error().message(), "充值码不能为空");
  struct Case {
    std::int64_t amount;
    std::string method;
    std::string error;
  };
  // The amount is checked before the method, so 0 with "card" reports the amount. 1 and 100 pass
  // the range check and reach the method errors. Names are trimmed and matched without regard to
  // case, but as a whole: "wechat pay" is not "wechat".
  const Case cases[] = {
      {0, "wechat", "充值金额必须在 1-100 元之间"},
      {101, "wechat", "充值金额必须在 1-100 元之间"},
      {-5, "alipay", "充值金额必须在 1-100 元之间"},
      {0, "card", "充值金额必须在 1-100 元之间"},
      {1, " Stripe ", "Stripe 支付通道服务端还没开放"},
      {100, "paypal", "PayPal 支付通道服务端还没开放"},
      {1, "card", "不支持的支付方式"},
      {1, "", "不支持的支付方式"},
      {1, "wechat pay", "不支持的支付方式"},
  };
  for (const Case& c : cases) {
    const auto order = recharge_payment(account(), {c.amount, c.method});
    ASSERT_FALSE(order) << c.amount << " " << c.method;
    EXPECT_EQ(order.error().message(), c.error) << c.amount << " " << c.method;
  }
  // Not even a registration went out.
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(PallastroRechargeTest, OrdersAreCreatedForWeChatAndAlipay) {
  const auto order = recharge_payment(account(), {100, " WeChat "});
  ASSERT_TRUE(order) << order.error().chain();
  DesktopPaymentResult expected;
  expected.ok = true;
  expected.message = "订单已创建：order-1。当前服务端未返回支付二维码，请用该订单发放充值码。";
  expected.purchase_id = "order-1";
  // For 100 units the order's amount is 10000, a hundred times its quantity.
  expected.amount = 10000;
  expected.quantity = 100;
  expected.method = "wechat";
  EXPECT_EQ(*order, expected);
  const auto request = service.requests_for("/api/purchase/create").at(0);
  EXPECT_EQ(request.body, R"({"quantity":100,"type_id":"purchase_type_wechat"})");
  EXPECT_EQ(request.header("Authorization"), "Bearer " + token());

  const auto alipay = recharge_payment(account(), {1, "ALIPAY"});
  ASSERT_TRUE(alipay) << alipay.error().chain();
  EXPECT_EQ(alipay->method, "alipay");
  EXPECT_EQ(service.requests_for("/api/purchase/create").at(1).body,
            R"({"quantity":1,"type_id":"purchase_type_alipay"})");

  // A numeric id is refused, not turned into text. Only the start of the message is compared, as
  // the position in the body follows it.
  service.reply_next("/api/purchase/create", 200, R"({"code":0,"data":{"id":7,"amount":1,"quantity":1}})");
  EXPECT_THAT(
      recharge_payment(account(), {1, "alipay"}).error().message(),
      StartsWith("invalid Pallastro purchase response: invalid type: integer `7`, expected a string"));
}

}  // namespace
}  // namespace brovanthe
