#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/online/exchange/reply_memory_return.h"
#include "base/result.h"
#include "json/json_error.h"
#include "platform/https_client.h"

namespace brovanthe {

// What a service's JSON reply may hold: bytes, and values taken in (see JsonReader), since a reply
// far under its size limit could otherwise take hundreds of megabytes once read.
constexpr std::size_t kServiceReplyLimit = platform::kDefaultMaxBodySize;
constexpr std::size_t kServiceReplyValueBudget = 100'000;
// How many characters of a reply an error text may quote.
constexpr std::size_t kQuotedReplyLength = 200;

// Where an exchange failed, in the order they are met.
enum class ExchangeStage {
  not_sent,     // no status arrived: no connection, TLS, the time limit, a refused address
  body_failed,  // the body broke off or passed its limit
  status,       // a status outside 200-299, where the status is judged
  unreadable,   // the body is not the reply's JSON
  refused,      // the reply was read and the service said no
};

struct ExchangeFailure {
  ExchangeStage stage;
  // The HTTP client's reason with URL secrets removed, the JSON reader's error, or the refusal.
  std::string reason;
  int status = 0;
  // The reply's body as an error may quote it, cut to 200 characters; none for a reply that may
  // carry a secret.
  std::optional<std::string> quoted_body{};
};

// A client's own error text for each failure.
using ExchangeWording = std::function<Error(const ExchangeFailure&)>;

struct ExchangeRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers{};
  std::optional<std::string> body{};
  std::string content_type = "application/json";
  // Whether a status outside 200-299 fails the exchange; some services judge by the reply alone.
  bool judge_status = true;
  // The reply may carry a token: it is never quoted, and when it cannot be read the reader's
  // error is told by its kind and position alone (JsonError::kind_and_position).
  bool secret_reply = false;
};

// HTTP-JSON exchanges with an online service, over one HTTP client whose connections the requests
// may reuse. An address that check_service_address refuses is never sent to, and plain http to this
// machine goes past any proxy of the environment. Replies are bounded, read by the project's JSON
// reader within its nesting limit and the value budget, and quoted only in part. After a large reply
// the memory freed is handed back to the system. Not to be shared between threads.
class OnlineExchange {
 public:
  // Each request ends at `time_limit`, or once `stop` is raised (none: only at the limit).
  OnlineExchange(std::chrono::milliseconds time_limit, const platform::StopFlag* stop);

  // False when the HTTP client could not start: every exchange then fails as not sent.
  bool started() const;

  // The body of a reply that came whole.
  Result<std::string> body(const ExchangeRequest& request, const ExchangeWording& wording);

  // The reply as `read_reply` (std::string_view -> JsonResult<Payload>) reads it, within
  // kServiceReplyValueBudget.
  template <typename Payload, typename Read>
  Result<Payload> read(const ExchangeRequest& request, const ExchangeWording& wording, Read read_reply) {
    ReplyMemoryReturn memory_return;
    auto text = body(request, wording);
    if (!text) return std::move(text).error();
    memory_return.note_reply(text->size());
    auto reply = read_reply(std::string_view(*text));
    if (!reply) return unreadable(request, wording, reply.error(), *text);
    return std::move(reply).value();
  }

  // The status of the last exchange's reply; 0 when none came.
  int last_status() const { return last_status_; }

  // Any JSON value, nested at most as deep as the reader allows, of kServiceReplyValueBudget values
  // at most.
  Result<nlohmann::json> json(const ExchangeRequest& request, const ExchangeWording& wording);

  // The body of a 2xx reply streamed to `file` (created new, owner only) within `limit` bytes. The
  // status is judged before the body: an error page that broke off is quoted as empty.
  Result<void> download(const ExchangeRequest& request, const std::filesystem::path& file, std::size_t limit,
                        const ExchangeWording& wording);

 private:
  // Sent, unless refused before; failures up to the status are worded, the status is left to judge.
  Result<platform::HttpsResponse> send(const ExchangeRequest& request, std::size_t limit,
                                       std::optional<std::filesystem::path> file,
                                       const ExchangeWording& wording);
  static Error unreadable(const ExchangeRequest& request, const ExchangeWording& wording,
                          const JsonError& error, std::string_view body);

  platform::HttpsClient http_;
  int last_status_ = 0;
};

// The first 200 characters of a reply's body, as error texts quote it.
std::string quoted_reply(std::string_view body);

}  // namespace brovanthe
