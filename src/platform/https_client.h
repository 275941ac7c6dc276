#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/stop_flag.h"

namespace brovanthe::platform {

// What a reply's body may hold unless the request says otherwise: room for any service's JSON.
constexpr std::size_t kDefaultMaxBodySize = 4 * 1024 * 1024;

struct HttpsRequest {
  std::string method;
  std::string url;
  // Sent in this order. Values must be valid header values (no control characters but tab):
  // anything else refuses the request before it is sent.
  std::vector<std::pair<std::string, std::string>> headers{};
  // Sent with `content_type`; an empty one sends the body without a content type.
  std::optional<std::string> body{};
  std::string content_type = "application/json";
  // The reply's body is kept as received instead of made valid UTF-8 (archives and other bytes).
  bool body_as_bytes = false;
  // A longer body stops the transfer as it arrives: the reply then has a body_error.
  std::size_t max_body_size = kDefaultMaxBodySize;
  // A 2xx reply's body is written to this file, created new and owner only, instead of kept in
  // memory; any other reply's body is kept as usual, within min(max_body_size, 1 MiB).
  std::optional<std::filesystem::path> body_file{};
  // No proxy, whatever the environment names: for this machine's own servers, which a proxy cannot
  // reach, and which plain http would reach through it in clear.
  bool direct = false;
};

struct HttpsResponse {
  int status = 0;
  // The body as text, where bytes that are not UTF-8 become U+FFFD, unless the request asked for bytes.
  std::string body;
  // Why the body could not be read whole after the status arrived, when it could not.
  std::optional<std::string> body_error;
};

struct HttpsClientOptions {
  // Each request as a whole, from resolving the name to the last byte of the reply.
  std::chrono::milliseconds time_limit;
  // Certificates are verified against this CA file alone instead of the system's store: for tests.
  std::optional<std::filesystem::path> ca_file{};
  // Once raised, a request in flight ends within about a second and new ones fail at once. None:
  // only the time limit ends a request.
  const StopFlag* stop = nullptr;
};

// A blocking HTTP client over libcurl: certificates verified, HTTP and HTTPS only, an address without
// a scheme taken as HTTPS, redirects not followed (nor would one lead to HTTP), every request limited in
// total to the client's time limit and ended by its stop flag. Requests through one client may reuse its
// connections. Not to be shared between threads.
class HttpsClient {
 public:
  explicit HttpsClient(HttpsClientOptions options);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // False when libcurl could not make its handle: every request then fails.
  bool started() const;

  // The response, or an error when no status arrived: no connection, a TLS failure, the time
  // limit, the stop flag, a refused header value, a body file that could not be created.
  Result<HttpsResponse> send(const HttpsRequest& request);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  HttpsClientOptions options_;
};

// Whether `value` may stand as an HTTP header value: visible ASCII, blanks, tabs and bytes above
// 0x7F, but no other control character.
bool is_valid_header_value(std::string_view value);

}  // namespace brovanthe::platform
