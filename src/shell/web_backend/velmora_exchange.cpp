/*
 * Sends requests to the Velmora service and turns each reply into JSON or an error text. The POST
 * and GET helpers build the request and pass it to one exchange function, which sends it and hands
 * the reply to the reader. No state is kept between calls.
 */
#include "shell/web_backend/velmora_exchange.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "shell/web_backend/http_status_text.h"

namespace brovanthe {
namespace {

using json = nlohmann::json;

Result<json> velmora_exchange(const VelmoraPlatform& platform, platform::HttpsRequest request) {
  platform::HttpsClient client(platform.request_limit);
  auto response = client.send(request);
  if (!response) return Error(fmt::format("Velmora request failed: {}", response.error().message()));
  return read_velmora_response(*response);
}

}  // namespace

Result<json> read_velmora_response(const platform::HttpsResponse& response) {
  // Checked before the status, so a reply that broke off is an error even with status 200.
  if (response.body_error)
    return Error(fmt::format("failed to read Velmora response: {}", *response.body_error));
  if (response.status < 200 || response.status > 299) {
    return Error(
        fmt::format("Velmora request failed: {} {}", http_status_text(response.status), response.body));
  }
  try {
    // An empty body is not JSON either: a 204 without content ends as an invalid response.
    return json::parse(response.body);
  } catch (const json::exception& error) {
    return Error(fmt::format("invalid Velmora response: {}; {}", error.what(), response.body));
  }
}

Result<json> velmora_post_json(const VelmoraPlatform& platform, std::string_view path, const json& body) {
  // Base URL and path are joined as they are, with no slash added. Invalid UTF-8 in the body
  // becomes the replacement character; the default handler would throw here.
  return velmora_exchange(platform, {"POST",
                                     platform.base_url + std::string(path),
                                     {},
                                     body.dump(-1, ' ', false, json::error_handler_t::replace)});
}

Result<json> velmora_get_json(const VelmoraPlatform& platform, std::string_view path) {
  return velmora_exchange(platform, {"GET", platform.base_url + std::string(path), {}, std::nullopt});
}

// The pointer leads into the reply and is valid only while that lives unchanged. A member holding
// JSON null still gives a pointer, not nullptr.
const json* reply_member(const json& reply, const char* member) {
  if (!reply.is_object()) return nullptr;
  const auto found = reply.find(member);
  return found == reply.end() ? nullptr : &*found;
}

}  // namespace brovanthe
