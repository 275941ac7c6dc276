/*
 * Turns the recharge dialog's requests into POSTs to the account service and its replies into
 * desktop results. Arguments are checked locally first, then the identity is ensured, and its
 * token goes into the headers of the request that follows. An error at one of these steps ends the
 * operation and is passed up as it came. Redeeming a code and asking for the balance both end in
 * the same balance query, so both report what the service states rather than a figure worked out
 * here.
 */
#include "app/online/account/pallastro_recharge.h"

#include <fmt/format.h>

#include <string_view>

#include "app/online/account/ensure_pallastro_identity.h"
#include "app/online/account/pallastro_exchange.h"
#include "app/online/account/pallastro_replies.h"
#include "base/ascii_text.h"
#include "base/utf8_text.h"
#include "json/compact_json_writer.h"

namespace brovanthe {
namespace {

// Both bounds are allowed values, in whole yuan. The error text in recharge_payment spells the
// same range out, so the two have to change together.
constexpr std::int64_t kSmallestOrder = 1;
constexpr std::int64_t kLargestOrder = 100;

struct PaymentMethod {
  std::string_view name;
  // The purchase type sent for it; empty when its channel is not open.
  std::string_view purchase_type;
  std::string_view display_name;
};

// Names must be lower case here, because the requested method is lowercased before it is compared.
// A method with an empty purchase type is still listed so that it gets its own "not open" message
// instead of the "unsupported" one.
constexpr PaymentMethod kPaymentMethods[] = {
    {"wechat", "purchase_type_wechat", "WeChat"},
    {"alipay", "purchase_type_alipay", "Alipay"},
    {"stripe", "", "Stripe"},
    {"paypal", "", "PayPal"},
};

DesktopBalance desktop_balance(const PallastroBalanceData& data) {
  return {data.balance, data.total_recharge, data.total_consume};
}

}  // namespace

Result<PallastroBalanceData> fetch_pallastro_balance(const PallastroAccount& account,
                                                     const PallastroIdentity& identity) {
  OnlineExchange exchange(account.request_limit, account.stop);
  return pallastro_exchange_data<PallastroBalanceData>(
      exchange, account,
      {"balance", "POST", "/api/purchase/balance", client_token_headers(identity.token, false), "{}"});
}

Result<DesktopBalance> recharge_balance(const PallastroAccount& account) {
  auto identity = ensure_pallastro_identity(account);
  if (!identity) return std::move(identity).error();
  auto balance = fetch_pallastro_balance(account, *identity);
  if (!balance) return std::move(balance).error();
  return desktop_balance(*balance);
}

Result<DesktopBalance> recharge_activate(const PallastroAccount& account,
                                         const DesktopRechargeRequest& request) {
  const std::string_view code = trim_white_space(request.code);
  if (code.empty()) return Error("充值码不能为空");
  auto identity = ensure_pallastro_identity(account);
  if (!identity) return std::move(identity).error();

  std::string body;
  CompactJsonWriter out(body);
  out.begin_object();
  write_member(out, "code", code);
  out.end_object();
  {
    // The inner block destroys this exchange before fetch_pallastro_balance makes its own, so the
    // two are not held at the same time.
    OnlineExchange exchange(account.request_limit, account.stop);
    // Code 0 is the redemption, whatever the data.
    auto redeemed = pallastro_exchange<nlohmann::json>(
        exchange, account,
        {"activate", "POST", "/api/purchase/activate", client_token_headers(identity->token, false), body});
    if (!redeemed) return std::move(redeemed).error();
  }
  // The redemption has succeeded by now, so an error from here on concerns only the balance query,
  // not the code.
  auto balance = fetch_pallastro_balance(account, *identity);
  if (!balance) return std::move(balance).error();
  return desktop_balance(*balance);
}

Result<DesktopPaymentResult> recharge_payment(const PallastroAccount& account,
                                              const DesktopRechargePaymentRequest& request) {
  if (request.amount_yuan < kSmallestOrder || request.amount_yuan > kLargestOrder) {
    return Error("充值金额必须在 1-100 元之间");
  }
  // " WeChat " becomes "wechat", which is also the spelling returned in the result.
  const std::string method = ascii_lowercase(trim_white_space(request.method));
  const PaymentMethod* chosen = nullptr;
  for (const PaymentMethod& known : kPaymentMethods) {
    if (known.name == method) chosen = &known;
  }
  if (chosen == nullptr) return Error("不支持的支付方式");
  if (chosen->purchase_type.empty())
    return Error(fmt::format("{} 支付通道服务端还没开放", chosen->display_name));

  auto identity = ensure_pallastro_identity(account);
  if (!identity) return std::move(identity).error();
  std::string body;
  CompactJsonWriter out(body);
  out.begin_object();
  // The amount in yuan is sent as the quantity: 20 yuan by Alipay gives
  // {"quantity":20,"type_id":"purchase_type_alipay"}.
  write_member(out, "quantity", request.amount_yuan);
  write_member(out, "type_id", chosen->purchase_type);
  out.end_object();
  OnlineExchange exchange(account.request_limit, account.stop);
  auto order = pallastro_exchange_data<PallastroPurchaseData>(
      exchange, account,
      {"purchase", "POST", "/api/purchase/create", client_token_headers(identity->token, true), body});
  if (!order) return std::move(order).error();

  DesktopPaymentResult result;
  result.ok = true;
  result.message =
      fmt::format("订单已创建：{}。当前服务端未返回支付二维码，请用该订单发放充值码。", order->id);
  result.purchase_id = order->id;
  // Amount and quantity are those the service confirmed in its reply, not the ones requested.
  result.amount = order->amount;
  result.quantity = order->quantity;
  result.method = method;
  return result;
}

}  // namespace brovanthe
