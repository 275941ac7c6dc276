#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/origin_rule.h"

namespace brovanthe {

// The origin check of pairing requests against `cors_origins`: an `any` rule
// admits everything, else the origin must equal an `exact` text byte for byte.
// Fails with "missing origin" or "origin not allowed".
Result<void> check_pairing_origin(const std::vector<OriginRule>& rules,
                                  std::optional<std::string_view> origin);

}  // namespace brovanthe
