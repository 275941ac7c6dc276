/*
 * Goes over the rules twice, so that an `any` rule admits a request wherever it stands in the
 * list, even one without an origin.
 */
#include "remote_gateway/core/pairing_origin.h"

#include <algorithm>

namespace brovanthe {

Result<void> check_pairing_origin(const std::vector<OriginRule>& rules,
                                  std::optional<std::string_view> origin) {
  const auto is_any = [](const OriginRule& rule) { return rule.kind == OriginRule::Kind::any; };
  if (std::any_of(rules.begin(), rules.end(), is_any)) return Ok{};
  if (!origin) return Error("missing origin");
  const auto matches = [&](const OriginRule& rule) { return rule.origin == *origin; };
  // With no rules at all nothing matches, and a declared origin is refused.
  if (std::any_of(rules.begin(), rules.end(), matches)) return Ok{};
  return Error("origin not allowed");
}

}  // namespace brovanthe
