#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "app/online/games/velmora_platform.h"
#include "app/online/games/velmora_state.h"
#include "base/result.h"

namespace brovanthe {

// The payload's member `key` when it is a string that is not blank, trimmed.
std::optional<std::string> json_trimmed_str(const nlohmann::json& payload, const char* key);

// The stored user, or "请先登录 Velmora" when nobody is signed in.
Result<VelmoraState> require_velmora_user(const VelmoraPlatform& platform);

}  // namespace brovanthe
