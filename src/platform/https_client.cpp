#include "platform/https_client.h"

#include <curl/curl.h>

#include <mutex>

#include "base/utf8_text.h"

namespace brovanthe::platform {
namespace {

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) return false;
    list = grown;
    return true;
  }
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

struct HttpsClient::Handle {
  CURL* curl = nullptr;
  ~Handle() { curl_easy_cleanup(curl); }
};

bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

HttpsClient::HttpsClient(std::chrono::milliseconds time_limit)
    : handle_(std::make_unique<Handle>()), time_limit_(time_limit) {
  initialise_curl_once();
  handle_->curl = curl_easy_init();
}

HttpsClient::~HttpsClient() = default;

bool HttpsClient::started() const { return handle_->curl != nullptr; }

Result<HttpsResponse> HttpsClient::send(const HttpsRequest& request) {
  CURL* curl = handle_->curl;
  if (curl == nullptr) return Error("failed to start the HTTP client");
  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    if (!is_valid_header_value(value)) return Error("invalid value for header " + name);
    // "Name:" alone would remove the header; "Name;" sends it empty.
    if (!headers.add(value.empty() ? name + ";" : name + ": " + value)) return Error("out of memory");
  }
  // "Content-Type:" alone keeps curl from adding its form type to a body.
  if (request.body &&
      !headers.add("Content-Type:" + (request.content_type.empty() ? "" : " " + request.content_type))) {
    return Error("out of memory");
  }
  if (!headers.add("Expect:")) return Error("out of memory");

  HttpsResponse response;
  std::string raw_body;
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit_.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &raw_body);
  if (request.body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
  }
  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The options point into this call (headers, body, error text). A reset keeps the connection
  // cache, so the next request may reuse the connection.
  curl_easy_reset(curl);
  if (code != CURLE_OK) {
    std::string reason = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    // Once the status line has arrived, a failure is one of reading the body.
    if (status == 0) return Error(std::move(reason));
    response.body_error = std::move(reason);
  }
  response.status = static_cast<int>(status);
  response.body = request.body_as_bytes ? std::move(raw_body) : to_valid_utf8(raw_body);
  return response;
}

}  // namespace brovanthe::platform
