/*
 * Sends blocking HTTP requests over one reusable libcurl easy handle. Creation initialises libcurl
 * once per process and stores the time limit beside the handle; each send resets the handle and
 * sets all its options anew, so nothing carries over from the request before. A failure before any
 * status is an error, while one after it is returned inside the response.
 */
#include "shell/util/https_client.h"

#include <curl/curl.h>

#include <mutex>

#include "shell/util/url_secrets.h"

namespace brovanthe {
namespace {

// Frees the header list on every way out of send(), the early return for a bad value included; a
// null list is fine to free.
struct CurlHeaders {
  curl_slist* list = nullptr;
  ~CurlHeaders() { curl_slist_free_all(list); }
};

// libcurl calls this once per received chunk. Returning any number other than size * count would
// make it abort the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

Error curl_error(CURLcode code, const char* detail) {
  // The buffer holds the more specific text but may stay empty, so the code's general description
  // stands in. Either may quote the URL, hence the stripping.
  const std::string text = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  return Error(without_url_secrets(text));
}

}  // namespace

struct HttpsClient::Handle {
  CURL* curl = nullptr;
  long time_limit_ms = 0;
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

Result<HttpsClient> HttpsClient::create(std::chrono::seconds time_limit) {
  static std::once_flag global_init;
  static CURLcode init_result = CURLE_OK;
  // The result is kept in a static, so after a failed initialisation each later create() reports
  // the same error without a new attempt.
  std::call_once(global_init, [] { init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_result != CURLE_OK) return Error(curl_easy_strerror(init_result));
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  if (handle->curl == nullptr) return Error("curl_easy_init failed");
  handle->time_limit_ms = static_cast<long>(std::chrono::milliseconds(time_limit).count());
  return HttpsClient(std::move(handle));
}

HttpsClient::HttpsClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpsClient::HttpsClient(HttpsClient&&) noexcept = default;
HttpsClient& HttpsClient::operator=(HttpsClient&&) noexcept = default;
// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// Handle.
HttpsClient::~HttpsClient() = default;

Result<HttpResponse> HttpsClient::send(const HttpRequest& request) {
  CURL* curl = handle_->curl;
  // Also drops the pointers to the previous call's local buffer, header list and response body,
  // which are gone by now.
  curl_easy_reset(curl);
  char detail[CURL_ERROR_SIZE] = {};
  HttpResponse response;
  CurlHeaders headers;
  bool content_type_given = false;
  for (const auto& [name, value] : request.headers) {
    // A line break would smuggle a header (or a request) of its own.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return Error("invalid value of header " + name);
    }
    headers.list = curl_slist_append(headers.list, (name + ": " + value).c_str());
    if (curl_strequal(name.c_str(), "Content-Type")) content_type_given = true;
  }
  // Only the headers asked for: curl would add a form content type to every POST.
  if (!content_type_given) headers.list = curl_slist_append(headers.list, "Content-Type:");
  // A name with nothing after the colon removes the header; without this libcurl may send "Expect:
  // 100-continue" and wait before larger bodies.
  headers.list = curl_slist_append(headers.list, "Expect:");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, handle_->time_limit_ms);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  if (request.method == "POST") {
    const std::string& body = request.body ? *request.body : std::string();
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The size must be set before COPYPOSTFIELDS, which copies that many bytes; otherwise it would
    // measure with strlen and cut a body at its first zero byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  const CURLcode code = curl_easy_perform(curl);
  // Stays 0 when no status line was received, which is what the check below relies on.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  if (code == CURLE_OK) return response;
  // A status means the head arrived: what failed was reading the body.
  if (response.status == 0) return curl_error(code, detail);
  response.body_error = curl_error(code, detail);
  return response;
}

}  // namespace brovanthe
