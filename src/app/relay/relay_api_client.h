#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/online/exchange/online_exchange.h"
#include "app/relay/relay_api_types.h"
#include "base/result.h"

namespace brovanthe {

// The base URL without white space around it and without trailing "/"; the relay's retired address
// becomes the default one. Fails with "relay base url is empty".
Result<std::string> normalize_relay_base_url(std::string_view base_url);

// The relay service's failure message as the user reads it: known captcha and login failures in
// Chinese, anything else trimmed and unchanged.
std::string relay_error_message(std::string_view message);

// The captcha with its picture made a data URL that a page can show.
RelayCaptcha captcha_image_data_url(RelayCaptcha captcha);

// The envelope's payload, or the service's failure: the translated `message`, else "relay api error
// code {}"; "relay api returned empty data" for success without a payload.
template <typename Payload>
Result<Payload> into_data(ApiResponse<Payload> reply) {
  if (reply.code != 0) {
    if (!reply.message.empty()) return Error(relay_error_message(reply.message));
    return Error("relay api error code " + std::to_string(reply.code));
  }
  if (!reply.data) return Error("relay api returned empty data");
  return std::move(*reply.data);
}

// The relay service's HTTP API: four blocking calls, none judged by its HTTP status. Keeps no
// login of its own: the caller passes the business token to each device call.
class RelayApiClient {
 public:
  // Errors: "failed to build relay http client", the base URL's normalisation error, and "refusing
  // relay base url: {}" for an address that check_service_address refuses. Once `stop` is raised,
  // a call under way ends (none: only its time limit ends it).
  static Result<RelayApiClient> create(std::string_view base_url, const platform::StopFlag* stop);

  Result<RelayCaptcha> request_captcha();
  Result<RelayLoginData> login(std::string_view username, std::string_view password,
                               std::string_view captcha_key, std::string_view captcha_code);
  Result<RelayToken> request_relay_token(std::string_view business_token, std::string_view device_id,
                                         std::string_view device_type);
  Result<RelayBindCode> request_bind_code(std::string_view business_token, std::string_view device_id,
                                          std::string_view device_type);
  // After a failed relay token or bind code call: whether the service refused the business token
  // (HTTP status 401, reply code 401, or a reply message of an expired login). Only these results
  // decide that the login is lost.
  bool login_refused() const { return login_refused_; }

  // The API path on the base URL's scheme, host and port. Errors: "invalid relay base url", "failed to
  // join relay path {}".
  Result<std::string> url(std::string_view path) const;
  const std::string& base_url() const { return base_url_; }

 private:
  RelayApiClient(std::unique_ptr<OnlineExchange> exchange, std::string base_url);
  Result<ExchangeRequest> device_request(std::string_view path, std::string_view business_token,
                                         std::string_view device_id, std::string_view device_type) const;

  std::unique_ptr<OnlineExchange> exchange_;
  std::string base_url_;
  bool login_refused_ = false;
};

}  // namespace brovanthe
