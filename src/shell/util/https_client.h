#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace brovanthe {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // Set when the reply's head arrived but its body could not be read whole: the body is then partial.
  std::optional<Error> body_error;
};

// A blocking HTTP client over libcurl for the online services: peer and host verification against the
// system's certificate store, no redirects, only http and https, one total time limit per request.
// Error texts never carry a URL's query or user info. One client per thread; not shareable.
class HttpsClient {
 public:
  static Result<HttpsClient> create(std::chrono::seconds time_limit);

  HttpsClient(HttpsClient&&) noexcept;
  HttpsClient& operator=(HttpsClient&&) noexcept;
  ~HttpsClient();

  // Fails when nothing usable came back (connection, TLS, time-out before the head); the HTTP status
  // is not judged here.
  Result<HttpResponse> send(const HttpRequest& request);

 private:
  struct Handle;
  explicit HttpsClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace brovanthe
