#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/https_client.h"
#include "shell/web_backend/velmora_platform.h"

namespace brovanthe {

// A reply turned into JSON: "failed to read Velmora response: {}" when its body broke off,
// "Velmora request failed: {status} {body}" outside 200-299, "invalid Velmora response: {}; {body}"
// when the body is not JSON. The status alone decides success.
Result<nlohmann::json> read_velmora_response(const platform::HttpsResponse& response);

// One POST of `body` as compact JSON to base URL + `path`, on a client of its own; the reply as
// read_velmora_response reads it, or "Velmora request failed: {}" when none came.
Result<nlohmann::json> velmora_post_json(const VelmoraPlatform& platform, std::string_view path,
                                         const nlohmann::json& body);
// The same for a GET without a body.
Result<nlohmann::json> velmora_get_json(const VelmoraPlatform& platform, std::string_view path);

// The value of `member` when the reply is an object that has it.
const nlohmann::json* reply_member(const nlohmann::json& reply, const char* member);

}  // namespace brovanthe
