#include "platform/https_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/utf8_text.h"
#include "platform/file_error.h"
#include "platform/unique_fd.h"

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

// The body of a reply that does not go to the request's file (an error page, as a rule).
constexpr std::size_t kBodyBesideFileLimit = 1024 * 1024;

bool write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// Where the reply's body goes as it arrives, within its limit. Stopping here, as it passes the
// limit, is what keeps a hostile reply from filling the memory or the disk.
struct BodySink {
  CURL* curl = nullptr;
  std::size_t limit = 0;
  int file = -1;
  std::string memory;
  std::size_t received = 0;
  std::optional<std::string> failure;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* context) {
  auto& sink = *static_cast<BodySink*>(context);
  const std::size_t length = size * count;
  long status = 0;
  curl_easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &status);
  const bool to_file = sink.file >= 0 && status >= 200 && status <= 299;
  const std::size_t limit =
      to_file || sink.file < 0 ? sink.limit : std::min(sink.limit, kBodyBesideFileLimit);
  if (length > limit - std::min(limit, sink.received)) {
    sink.failure = "reply body larger than " + std::to_string(limit) + " bytes";
    return 0;
  }
  sink.received += length;
  if (!to_file) {
    sink.memory.append(data, length);
  } else if (!write_all(sink.file, data, length)) {
    sink.failure = std::string("failed to write the reply body: ") + std::strerror(errno);
    return 0;
  }
  return length;
}

constexpr const char* kStoppedText = "request stopped: the program is closing";

// libcurl calls this about once a second even while the peer sends nothing, so a stalled service
// cannot hold a stopped request.
int check_stop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const StopFlag*>(context);
  return stop != nullptr && stop->raised() ? 1 : 0;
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

HttpsClient::HttpsClient(HttpsClientOptions options)
    : handle_(std::make_unique<Handle>()), options_(std::move(options)) {
  initialise_curl_once();
  handle_->curl = curl_easy_init();
}

HttpsClient::~HttpsClient() = default;

bool HttpsClient::started() const { return handle_->curl != nullptr; }

Result<HttpsResponse> HttpsClient::send(const HttpsRequest& request) {
  CURL* curl = handle_->curl;
  if (curl == nullptr) return Error("failed to start the HTTP client");
  if (options_.stop != nullptr && options_.stop->raised()) return Error(kStoppedText);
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

  UniqueFd file;
  if (request.body_file) {
    file.reset(::open(request.body_file->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid()) return file_error("failed to create " + request.body_file->string(), errno);
  }
  BodySink sink;
  sink.curl = curl;
  sink.limit = request.max_body_size;
  sink.file = file.get();
  HttpsResponse response;
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // libcurl would guess plain http for an address without a scheme: passwords and tokens in clear.
  curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "https");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.time_limit.count()));
  if (options_.ca_file) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, options_.ca_file->c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  // An empty proxy name turns off the proxies of the environment too.
  if (request.direct) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_stop);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, options_.stop);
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
    std::string reason = code == CURLE_ABORTED_BY_CALLBACK ? kStoppedText
                         : sink.failure                    ? *sink.failure
                         : error_text[0] != '\0'           ? error_text
                                                           : curl_easy_strerror(code);
    // Once the status line has arrived, a failure is one of reading the body.
    if (status == 0) return Error(std::move(reason));
    response.body_error = std::move(reason);
  }
  response.status = static_cast<int>(status);
  response.body = request.body_as_bytes ? std::move(sink.memory) : to_valid_utf8(sink.memory);
  return response;
}

}  // namespace brovanthe::platform
