#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "app/relay/relay_api_types.h"
#include "json/json_error.h"

namespace brovanthe {

// The envelopes of the login, relay token and bind code replies, read from the whole body: an object
// (unknown keys skipped, a repeated key refused) or an array of the members in declared order, within
// kServiceReplyValueBudget values taken in.
JsonResult<ApiResponse<RelayLoginData>> read_login_reply(std::string_view body);
JsonResult<ApiResponse<RelayToken>> read_relay_token_reply(std::string_view body);
JsonResult<ApiResponse<RelayBindCode>> read_bind_code_reply(std::string_view body);

// The captcha envelope and the captcha itself, from an already parsed value.
JsonResult<ApiResponse<RelayCaptcha>> read_captcha_reply(const nlohmann::json& reply);

// The captcha in a captcha reply, picture as sent: the strict envelope when its code is 0 and both
// members are non-blank, else the first key and picture found under the known names in the reply,
// its `data`, its `result` or its `payload`. None when neither gives both.
std::optional<RelayCaptcha> find_captcha(const nlohmann::json& reply);

}  // namespace brovanthe
