/*
 * Sends requests to an online service and turns each failure into an Error through the caller's
 * wording function. The methods body and download both go through send, which checks the address
 * before anything leaves and records the status that came back; they then judge status and body
 * themselves. json reaches body through the header's read template, which hands the text to a
 * parser and calls unreadable when parsing fails. Since send overwrites last_status_ each time, it
 * describes the latest exchange alone.
 */
#include "app/online/exchange/online_exchange.h"

#include <nlohmann/json.hpp>

#include "app/online/exchange/service_address.h"
#include "app/online/exchange/url_secrets.h"
#include "base/utf8_text.h"
#include "json/json_reader.h"

namespace brovanthe {
namespace {

bool is_success(int status) { return status >= 200 && status <= 299; }

std::optional<std::string> quoted_if_allowed(const ExchangeRequest& request, std::string_view body) {
  if (request.secret_reply) return std::nullopt;
  return quoted_reply(body);
}

}  // namespace

// Counts code points, not bytes, so the cut does not fall inside a UTF-8 sequence: 300 two-byte
// characters are cut to 200, which take 400 bytes. A shorter body is returned whole.
std::string quoted_reply(std::string_view body) {
  std::size_t end = 0;
  for (std::size_t characters = 0; characters < kQuotedReplyLength && end < body.size(); ++characters) {
    next_code_point(body, end);
  }
  return std::string(body.substr(0, end));
}

OnlineExchange::OnlineExchange(std::chrono::milliseconds time_limit, const platform::StopFlag* stop)
    : http_({.time_limit = time_limit, .stop = stop}) {}

bool OnlineExchange::started() const { return http_.started(); }

Result<platform::HttpsResponse> OnlineExchange::send(const ExchangeRequest& request, std::size_t limit,
                                                     std::optional<std::filesystem::path> file,
                                                     const ExchangeWording& wording) {
  // Cleared before the address check, so that a refused request does not leave the status of the
  // exchange before it.
  last_status_ = 0;
  if (auto address = check_service_address(request.url); !address) {
    return wording({ExchangeStage::not_sent, "refusing base url: " + address.error().message()});
  }
  platform::HttpsRequest sent{request.method, request.url, request.headers, request.body,
                              request.content_type};
  sent.max_body_size = limit;
  sent.body_file = std::move(file);
  // https may go through a proxy, which only tunnels it.
  sent.direct = is_loopback_http_url(request.url);
  auto response = http_.send(sent);
  if (response) last_status_ = response->status;
  // The HTTP library's error texts may quote the URL, and with it the tokens of its query.
  if (!response) return wording({ExchangeStage::not_sent, without_url_secrets(response.error().message())});
  if (response->body_error) response->body_error = without_url_secrets(*response->body_error);
  return response;
}

Result<std::string> OnlineExchange::body(const ExchangeRequest& request, const ExchangeWording& wording) {
  auto response = send(request, kServiceReplyLimit, std::nullopt, wording);
  if (!response) return std::move(response).error();
  // Here a broken body is reported ahead of a bad status, the reverse of download: a 500 whose
  // body broke off gives body_failed with status 500.
  if (response->body_error) {
    return wording({ExchangeStage::body_failed, *response->body_error, response->status});
  }
  if (request.judge_status && !is_success(response->status)) {
    return wording({ExchangeStage::status, "", response->status, quoted_if_allowed(request, response->body)});
  }
  return std::move(response->body);
}

Result<nlohmann::json> OnlineExchange::json(const ExchangeRequest& request, const ExchangeWording& wording) {
  return read<nlohmann::json>(request, wording, [](std::string_view text) -> JsonResult<nlohmann::json> {
    JsonReader in(text, kServiceReplyValueBudget);
    nlohmann::json value;
    // The end is checked as well, so a complete value with more text behind it, such as "{} x", is
    // an error.
    if (!in.read_value(value) || !in.expect_end()) return in.error();
    return value;
  });
}

Result<void> OnlineExchange::download(const ExchangeRequest& request, const std::filesystem::path& file,
                                      std::size_t limit, const ExchangeWording& wording) {
  auto response = send(request, limit, file, wording);
  if (!response) return std::move(response).error();
  if (!is_success(response->status)) {
    const std::string_view page = response->body_error ? std::string_view() : response->body;
    return wording({ExchangeStage::status, "", response->status, quoted_if_allowed(request, page)});
  }
  if (response->body_error) {
    return wording({ExchangeStage::body_failed, *response->body_error, response->status});
  }
  return Ok{};
}

Error OnlineExchange::unreadable(const ExchangeRequest& request, const ExchangeWording& wording,
                                 const JsonError& error, std::string_view body) {
  // A reader's error quotes the value at fault, which in a secret reply may be the secret itself.
  const std::string reason = request.secret_reply ? error.kind_and_position() : error.text();
  // The status goes in as 0 because this static method is not given it; last_status() still has
  // the real one.
  return wording({ExchangeStage::unreadable, reason, 0, quoted_if_allowed(request, body)});
}

}  // namespace brovanthe
