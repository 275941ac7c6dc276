/*
 * Talks to the relay service: fetches a captcha, logs a member in and, given a business token,
 * asks for relay tokens and bind codes. Each request goes through url(), which joins the path to
 * the base address and refuses plain http except to a loopback host, then through send_request(),
 * which removes URL secrets from error texts. Login and the two device requests share exchange(),
 * which unwraps the reply's envelope; the captcha is looked for in generic JSON instead.
 * login_refused_ tells whether the latest relay token or bind code request had its business token
 * refused.
 */
#include "shell/relay/relay_api_client.h"

#include <array>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "base/ascii_text.h"
#include "base/base64.h"
#include "base/utf8_text.h"
#include "shared/config/relay_config.h"
#include "shared/protocol/json/json_reader.h"
#include "shell/relay/relay_address.h"
#include "shell/relay/relay_api_replies.h"
#include "shell/util/form_urlencoded.h"
#include "shell/util/url_secrets.h"

namespace brovanthe {
namespace {

constexpr auto kTimeLimit = std::chrono::seconds(30);
constexpr std::string_view kLoginPath = "/api/member/login";

// The relay service's former address, in the forms old configurations hold.
constexpr std::array<std::string_view, 3> kRetiredAddresses = {
    "https://203.0.113.7", "http://203.0.113.7:5001", "https://203.0.113.7:5001"};

struct MessageGroup {
  std::array<std::string_view, 5> words;
  std::string_view text;
};

// Order matters, because the first group with a word in the message wins: "unauthorized: invalid
// token" gives the expired-login text, since that group stands before the one with "unauthorized".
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

Error json_error(const JsonError& error) { return Error(error.text()); }

// Sends and reads the whole reply; `transport` names a failure before the head, `decode` one of the
// body (reading or reading as the envelope).
// The HTTP library's error texts may quote a URL: they go on without its query and user info.
Result<platform::HttpsResponse> send_request(platform::HttpsClient& http,
                                             const platform::HttpsRequest& request) {
  auto response = http.send(request);
  if (!response) return Error(without_url_secrets(response.error().message()));
  // A failure while reading the body arrives inside an otherwise successful response, so its text
  // is stripped here separately.
  if (response->body_error) response->body_error = without_url_secrets(*response->body_error);
  return response;
}

// The service's own word that it no longer takes the business token.
template <typename Payload>
bool refuses_login(const ApiResponse<Payload>& reply) {
  // Code 0 never counts, whatever the message says. With code 500 and " Token expired "
  // relay_error_message gives the expired-login text and the answer is true; a message already in
  // those words is returned as it is and matches too.
  return reply.code == 401 || (reply.code != 0 && relay_error_message(reply.message) == "登录已过期");
}

// `login_refused`, when given, tells whether the service refused the business token: HTTP 401 or
// refuses_login.
template <typename Payload, typename Reader>
Result<Payload> exchange(platform::HttpsClient& http, const platform::HttpsRequest& request,
                         std::string transport, std::string decode, Reader read_reply,
                         bool* login_refused = nullptr) {
  auto response = send_request(http, request);
  if (!response) return std::move(response).error().context(std::move(transport));
  // Set before the body is looked at, so a 401 counts even when its body cannot be read or
  // decoded; a request that got no response leaves the flag as the caller set it.
  if (login_refused) *login_refused = response->status == 401;
  if (response->body_error) return Error(*response->body_error).context(std::move(decode));
  auto reply = read_reply(response->body);
  if (!reply) return json_error(reply.error()).context(std::move(decode));
  if (login_refused && refuses_login(reply.value())) *login_refused = true;
  return into_data(std::move(reply).value());
}

}  // namespace

Result<std::string> normalize_relay_base_url(std::string_view base_url) {
  // Trailing slashes go before the comparison, so a retired address is recognised with or without
  // them. Text made only of white space and slashes is an error, and a retired address becomes
  // RelayConfig's default one.
  std::string_view text = trim_white_space(base_url);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (text.empty()) return Error("relay base url is empty");
  for (const std::string_view retired : kRetiredAddresses) {
    if (text == retired) return RelayConfig{}.base_url;
  }
  return std::string(text);
}

std::string relay_error_message(std::string_view message) {
  const std::string_view trimmed = trim_white_space(message);
  const std::string lowered = ascii_lowercase(trimmed);
  for (const MessageGroup& group : kMessageGroups) {
    for (const std::string_view word : group.words) {
      // Groups with fewer than five words leave empty slots, and an empty word is found in any
      // string: without the check the first group would match every message.
      if (!word.empty() && lowered.find(word) != std::string::npos) return std::string(group.text);
    }
  }
  return std::string(trimmed);
}

RelayCaptcha captcha_image_data_url(RelayCaptcha captcha) {
  const std::string_view picture = trim_white_space(captcha.captcha_image);
  std::string data_url;
  // Accepts three forms: a finished data URL is kept, raw SVG or XML text is encoded here, and
  // anything else is taken as base64 already and only gets a header.
  if (starts_with(picture, "data:")) {
    data_url = picture;
  } else if (starts_with(picture, "<svg") || starts_with(picture, "<?xml")) {
    data_url = "data:image/svg+xml;base64," + encode_base64(picture);
  } else {
    // The prefixes are looked for in the encoded text itself, so nothing is decoded to choose the
    // type; without a match it is labelled PNG.
    const bool svg = starts_with(picture, "PHN2Zy") || starts_with(picture, "PD94bWw");
    data_url =
        std::string("data:") + (svg ? "image/svg+xml" : "image/png") + ";base64," + std::string(picture);
  }
  captcha.captcha_image = std::move(data_url);
  return captcha;
}

Result<RelayApiClient> RelayApiClient::create(std::string_view base_url) {
  auto http = std::make_unique<platform::HttpsClient>(kTimeLimit);
  if (!http->started()) return Error("failed to build relay http client");
  auto normalized = normalize_relay_base_url(base_url);
  if (!normalized) return std::move(normalized).error();
  return RelayApiClient(std::move(http), std::move(normalized).value());
}

RelayApiClient::RelayApiClient(std::unique_ptr<platform::HttpsClient> http, std::string base_url)
    : http_(std::move(http)), base_url_(std::move(base_url)) {}

// The paths used here begin with a slash, so resolving replaces the base's own path: a base ending
// in /v1 with /api/relay/token gives /api/relay/token, not /v1/api/relay/token. The base is parsed
// on each call, so a malformed one is reported by a request and not by create().
Result<std::string> RelayApiClient::url(std::string_view path) const {
  const auto base = boost::urls::parse_absolute_uri(base_url_);
  if (!base) return Error("invalid relay base url", Error(base.error().message()));
  const auto reference = boost::urls::parse_relative_ref(path);
  if (!reference)
    return Error("failed to join relay path " + std::string(path), Error(reference.error().message()));
  boost::urls::url joined;
  if (const auto resolved = boost::urls::resolve(*base, *reference, joined); !resolved) {
    return Error("failed to join relay path " + std::string(path), Error(resolved.error().message()));
  }
  // Tested on the joined address, the one really sent to. Passwords and bearer tokens travel in
  // these requests, so plain http is kept to loopback hosts.
  if (joined.scheme_id() == boost::urls::scheme::http && !is_loopback_url_host(joined.buffer())) {
    return Error("refusing unencrypted relay base url");
  }
  return std::string(joined.buffer());
}

Result<RelayCaptcha> RelayApiClient::request_captcha() {
  auto address = url("/api/member/captcha");
  if (!address) return std::move(address).error();
  auto response = send_request(*http_, {"POST", std::move(*address), {}, std::string(), ""});
  if (!response) return std::move(response).error().context("failed to request relay captcha");
  if (response->body_error)
    return Error(*response->body_error).context("failed to read relay captcha response");
  constexpr std::string_view kDecode = "failed to decode relay captcha response";
  JsonReader in(response->body);
  nlohmann::json reply;
  if (!in.read_value(reply) || !in.expect_end()) {
    return json_error(in.error()).context("captcha response is not valid json").context(std::string(kDecode));
  }
  auto captcha = find_captcha(reply);
  if (!captcha) return Error(std::string(kDecode), Error("unsupported captcha payload"));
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
  // Bytes that are not valid UTF-8 are replaced in the body, where dump's default handling would
  // throw.
  const platform::HttpsRequest request{
      "POST", std::move(*address), {}, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
  // No refusal flag is passed: login carries no business token, so login_refused_ keeps its
  // earlier value.
  return exchange<RelayLoginData>(*http_, request, "failed to POST " + std::string(kLoginPath),
                                  "failed to decode " + std::string(kLoginPath) + " response",
                                  read_login_reply);
}

// Builds the GET that both device requests share: the ids are form-encoded into the query and the
// token goes in the Authorization header. The query is added with a plain question mark, so path
// must not have one already.
Result<platform::HttpsRequest> RelayApiClient::device_request(std::string_view path,
                                                              std::string_view business_token,
                                                              std::string_view device_id,
                                                              std::string_view device_type) const {
  auto address = url(path);
  if (!address) return std::move(address).error();
  *address += "?" + form_urlencoded_query(
                        {{"device_id", std::string(device_id)}, {"device_type", std::string(device_type)}});
  return platform::HttpsRequest{
      "GET", std::move(*address), {{"Authorization", "Bearer " + std::string(business_token)}}, {}};
}

Result<RelayToken> RelayApiClient::request_relay_token(std::string_view business_token,
                                                       std::string_view device_id,
                                                       std::string_view device_type) {
  // Cleared first, because a request that fails before any response would otherwise keep the
  // previous call's answer.
  login_refused_ = false;
  auto request = device_request("/api/relay/token", business_token, device_id, device_type);
  if (!request) return std::move(request).error();
  return exchange<RelayToken>(*http_, *request, "failed to request relay token",
                              "failed to decode relay token response", read_relay_token_reply, &login_refused_);
}

Result<RelayBindCode> RelayApiClient::request_bind_code(std::string_view business_token,
                                                        std::string_view device_id,
                                                        std::string_view device_type) {
  login_refused_ = false;
  auto request = device_request("/api/relay/bind-code", business_token, device_id, device_type);
  if (!request) return std::move(request).error();
  auto bind_code = exchange<RelayBindCode>(*http_, *request, "failed to request relay bind code",
                                           "failed to decode relay bind code response", read_bind_code_reply,
                                           &login_refused_);
  if (!bind_code) return bind_code;
  // Blank fields are filled in: an empty address becomes the one this client uses, and an empty
  // host id the target's qualified id.
  if (bind_code->base_url.empty()) bind_code->base_url = base_url_;
  if (bind_code->host_device_id.empty()) bind_code->host_device_id = bind_code->target_qualified_device_id;
  return bind_code;
}

}  // namespace brovanthe
