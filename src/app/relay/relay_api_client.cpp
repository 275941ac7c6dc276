/*
 * Logs in to the relay service and fetches its captchas, relay tokens and bind codes over one
 * OnlineExchange. A client comes from create, which normalises and checks the base address first;
 * each call then joins its path to that address with url. Login and the two device calls run
 * through exchange_data, which reads an envelope of code, message and data and lets into_data
 * unwrap it. The captcha is parsed as plain JSON instead and searched by find_captcha, which
 * accepts several layouts. The device calls also leave login_refused_ behind for the caller to ask
 * about.
 */
#include "app/relay/relay_api_client.h"

#include <array>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "app/online/exchange/form_urlencoded.h"
#include "app/online/exchange/service_address.h"
#include "app/relay/relay_api_replies.h"
#include "base/ascii_text.h"
#include "base/base64.h"
#include "base/utf8_text.h"
#include "config/relay_config.h"

namespace brovanthe {
namespace {

constexpr auto kTimeLimit = std::chrono::seconds(30);
constexpr std::string_view kLoginPath = "/api/member/login";

// The relay service's former address, in the forms old configurations hold.
constexpr std::array<std::string_view, 3> kRetiredAddresses = {
    "https://203.0.113.7", "http://203.0.113.7:5001", "https://203.0.113.7:5001"};

// Lowercase fragments that share one translation. A group with fewer than five leaves the
// remaining slots as empty views, which a search has to skip.
struct MessageGroup {
  std::array<std::string_view, 5> words;
  std::string_view text;
};

// Tried from the top, and the first match wins: "captcha expired, unauthorized" gets the captcha
// text, not the one of the last group. The text for an expired login is compared literally in
// refuses_login, so the two must change together.
constexpr std::array<MessageGroup, 5> kMessageGroups = {{
    {{"captcha.invalid", "captcha invalid"}, "验证码错误"},
    {{"captcha.expired", "captcha expired", "captcha.not_found", "captcha not found"}, "验证码已过期"},
    {{"captcha.required", "captcha required"}, "请输入验证码"},
    {{"auth.token.expired", "token expired", "authentication expired", "login expired", "invalid token"},
     "登录已过期"},
    {{"unauthorized", "forbidden"}, "认证失败"},
}};

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The relay's words for a failure: what was being done (`send` before the status, `decode` after),
// with the reason as its cause. No reply is quoted: most carry a token.
ExchangeWording relay_wording(std::string send, std::string decode) {
  return [send = std::move(send), decode = std::move(decode)](const ExchangeFailure& failure) {
    return Error(failure.reason).context(failure.stage == ExchangeStage::not_sent ? send : decode);
  };
}

// The service's own word that it no longer takes the business token.
template <typename Payload>
bool refuses_login(const ApiResponse<Payload>& reply) {
  // A code of 0 is never a refusal, whatever the message says. "forbidden" with code 403 is not
  // one either, because it translates to the text of another group; only the expired login group
  // counts.
  return reply.code == 401 || (reply.code != 0 && relay_error_message(reply.message) == "登录已过期");
}

// The envelope's payload, or the service's refusal (into_data words it). `login_refused`, when
// given, tells whether the service refused the business token: HTTP 401 or refuses_login.
template <typename Payload, typename Reader>
Result<Payload> exchange_data(OnlineExchange& exchange, const ExchangeRequest& request, std::string send,
                              std::string decode, Reader read_reply, bool* login_refused = nullptr) {
  auto reply = exchange.read<ApiResponse<Payload>>(request, relay_wording(std::move(send), std::move(decode)),
                                                   read_reply);
  // Set before the early return, so that an HTTP 401 whose body could not be decoded still counts,
  // and before the reply is moved from.
  if (login_refused) *login_refused = exchange.last_status() == 401 || (reply && refuses_login(*reply));
  if (!reply) return std::move(reply).error();
  return into_data(std::move(reply).value());
}

}  // namespace

Result<std::string> normalize_relay_base_url(std::string_view base_url) {
  // The trimmed view only narrows the caller's text, and a copy is made at the end. Text of
  // nothing but spaces and slashes shrinks to empty and is an error.
  std::string_view text = trim_white_space(base_url);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (text.empty()) return Error("relay base url is empty");
  for (const std::string_view retired : kRetiredAddresses) {
    // The comparison is exact, but trailing slashes are gone by now, so a retired address written
    // with one still matches. The default is taken from a fresh RelayConfig, which keeps it in one
    // place.
    if (text == retired) return RelayConfig{}.base_url;
  }
  return std::string(text);
}

std::string relay_error_message(std::string_view message) {
  const std::string_view trimmed = trim_white_space(message);
  // Only the copy used for matching is lowercased; an unknown message is returned in its own case.
  const std::string lowered = ascii_lowercase(trimmed);
  for (const MessageGroup& group : kMessageGroups) {
    for (const std::string_view word : group.words) {
      // An empty word would be found at position 0 of every message, so without this check the
      // first group's unused slots would match everything.
      if (!word.empty() && lowered.find(word) != std::string::npos) return std::string(group.text);
    }
  }
  return std::string(trimmed);
}

// Sorts the picture by how it begins: a data URL is kept, SVG markup is encoded here, and anything
// else is taken to be base64 already and only gets a header. In that last case the type is PNG
// unless one of two prefixes marks it as SVG.
RelayCaptcha captcha_image_data_url(RelayCaptcha captcha) {
  const std::string_view picture = trim_white_space(captcha.captcha_image);
  std::string data_url;
  if (starts_with(picture, "data:")) {
    data_url = picture;
  } else if (starts_with(picture, "<svg") || starts_with(picture, "<?xml")) {
    data_url = "data:image/svg+xml;base64," + encode_base64(picture);
  } else {
    const bool svg = starts_with(picture, "PHN2Zy") || starts_with(picture, "PD94bWw");
    data_url =
        std::string("data:") + (svg ? "image/svg+xml" : "image/png") + ";base64," + std::string(picture);
  }
  // Until here `picture` is a view into this very field, which is why the result is built in a
  // separate string.
  captcha.captcha_image = std::move(data_url);
  return captcha;
}

Result<RelayApiClient> RelayApiClient::create(std::string_view base_url, const platform::StopFlag* stop) {
  auto exchange = std::make_unique<OnlineExchange>(kTimeLimit, stop);
  if (!exchange->started()) return Error("failed to build relay http client");
  auto normalized = normalize_relay_base_url(base_url);
  if (!normalized) return std::move(normalized).error();
  // Checked after normalising, so that the address judged is the one the client will use,
  // including a default put in for a retired one.
  if (auto address = check_service_address(*normalized); !address) {
    return Error("refusing relay base url: " + address.error().message());
  }
  return RelayApiClient(std::move(exchange), std::move(normalized).value());
}

RelayApiClient::RelayApiClient(std::unique_ptr<OnlineExchange> exchange, std::string base_url)
    : exchange_(std::move(exchange)), base_url_(std::move(base_url)) {}

Result<std::string> RelayApiClient::url(std::string_view path) const {
  const auto base = boost::urls::parse_absolute_uri(base_url_);
  if (!base) return Error("invalid relay base url", Error(base.error().message()));
  const auto reference = boost::urls::parse_relative_ref(path);
  if (!reference)
    return Error("failed to join relay path " + std::string(path), Error(reference.error().message()));
  boost::urls::url joined;
  // A path that starts with "/" replaces the base's whole path: with a base path of "/v1",
  // "/api/relay/token" resolves to "/api/relay/token", not "/v1/api/relay/token".
  if (const auto resolved = boost::urls::resolve(*base, *reference, joined); !resolved) {
    return Error("failed to join relay path " + std::string(path), Error(resolved.error().message()));
  }
  return std::string(joined.buffer());
}

Result<RelayCaptcha> RelayApiClient::request_captcha() {
  auto address = url("/api/member/captcha");
  if (!address) return std::move(address).error();
  ExchangeRequest request{"POST", std::move(*address), {}, std::string(), ""};
  request.judge_status = false;
  static constexpr std::string_view kDecode = "failed to decode relay captcha response";
  // The failure wording differs from relay_wording in that it tells a body that broke off apart
  // from one that is not JSON.
  auto reply = exchange_->json(request, [](const ExchangeFailure& failure) {
    switch (failure.stage) {
      case ExchangeStage::not_sent:
        return Error(failure.reason).context("failed to request relay captcha");
      case ExchangeStage::body_failed:
        return Error(failure.reason).context("failed to read relay captcha response");
      case ExchangeStage::status:
      case ExchangeStage::unreadable:
      case ExchangeStage::refused:
        break;
    }
    // The contexts nest outwards: the reason is the cause of the JSON message, which in turn is
    // the cause of the decode message.
    return Error(failure.reason).context("captcha response is not valid json").context(std::string(kDecode));
  });
  if (!reply) return std::move(reply).error();
  auto captcha = find_captcha(*reply);
  if (!captcha) return Error(std::string(kDecode), Error("unsupported captcha payload"));
  // find_captcha returns the picture as the service sent it, so it becomes a data URL only at this
  // point.
  return captcha_image_data_url(std::move(*captcha));
}

Result<RelayLoginData> RelayApiClient::login(std::string_view username, std::string_view password,
                                             std::string_view captcha_key, std::string_view captcha_code) {
  // The library's objects keep their keys sorted, so the body lists them in ascending order.
  const nlohmann::json body = {{"captcha_code", captcha_code},
                               {"captcha_key", captcha_key},
                               {"password", password},
                               {"platform_id", "menu_platform_web"},
                               {"username", username}};
  auto address = url(kLoginPath);
  if (!address) return std::move(address).error();
  // By default dump throws on text that is not valid UTF-8. With `replace`, a stray byte in the
  // name or password goes out as U+FFFD and the service answers the login as usual.
  ExchangeRequest request{
      "POST", std::move(*address), {}, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
  // The envelope carries the service's own code and message, so the body is wanted under an error
  // status too.
  request.judge_status = false;
  request.secret_reply = true;
  return exchange_data<RelayLoginData>(*exchange_, request, "failed to POST " + std::string(kLoginPath),
                                       "failed to decode " + std::string(kLoginPath) + " response",
                                       read_login_reply);
}

// Builds the GET that both device calls share. The ids go into the query, form-encoded, while the
// business token travels in the Authorization header and so stays out of the URL.
Result<ExchangeRequest> RelayApiClient::device_request(std::string_view path, std::string_view business_token,
                                                       std::string_view device_id,
                                                       std::string_view device_type) const {
  auto address = url(path);
  if (!address) return std::move(address).error();
  *address += "?" + form_urlencoded_query(
                        {{"device_id", std::string(device_id)}, {"device_type", std::string(device_type)}});
  ExchangeRequest request{
      "GET", std::move(*address), {{"Authorization", "Bearer " + std::string(business_token)}}, {}};
  request.judge_status = false;
  request.secret_reply = true;
  return request;
}

Result<RelayToken> RelayApiClient::request_relay_token(std::string_view business_token,
                                                       std::string_view device_id,
                                                       std::string_view device_type) {
  // Cleared first because the request may fail before anything is sent; otherwise login_refused()
  // would still report the refusal of an earlier call.
  login_refused_ = false;
  auto request = device_request("/api/relay/token", business_token, device_id, device_type);
  if (!request) return std::move(request).error();
  return exchange_data<RelayToken>(*exchange_, *request, "failed to request relay token",
                                   "failed to decode relay token response", read_relay_token_reply,
                                   &login_refused_);
}

Result<RelayBindCode> RelayApiClient::request_bind_code(std::string_view business_token,
                                                        std::string_view device_id,
                                                        std::string_view device_type) {
  // Cleared for the same reason as in request_relay_token, since both calls share the flag.
  login_refused_ = false;
  auto request = device_request("/api/relay/bind-code", business_token, device_id, device_type);
  if (!request) return std::move(request).error();
  auto bind_code = exchange_data<RelayBindCode>(*exchange_, *request, "failed to request relay bind code",
                                                "failed to decode relay bind code response",
                                                read_bind_code_reply, &login_refused_);
  if (!bind_code) return bind_code;
  // The reply may leave out both of the fields filled in below, which then read as empty. The base
  // URL falls back to the one this client talks to.
  if (bind_code->base_url.empty()) bind_code->base_url = base_url_;
  // The qualified id is optional in the reply as well, so the host id can still be empty
  // afterwards.
  if (bind_code->host_device_id.empty()) bind_code->host_device_id = bind_code->target_qualified_device_id;
  return bind_code;
}

}  // namespace brovanthe
