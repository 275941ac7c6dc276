/*
 * Picks a display name by passing the candidates through name_from in order and stopping at the
 * first that gives a name.
 */
#include "app/online/account/machine_display_name.h"

#include <string_view>

#include "base/utf8_text.h"
#include "platform/host_name.h"

namespace brovanthe {
namespace {

constexpr std::string_view kFallbackName = "Tavo";

std::optional<std::string> name_from(std::optional<std::string> value) {
  // None means "try the next candidate", which happens only for an unset or invalid value. A value
  // of blanks gives kFallbackName instead and so ends the search.
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*value);
  return std::string(trimmed.empty() ? kFallbackName : trimmed);
}

}  // namespace

std::string machine_display_name_from(const std::optional<std::string>& computer_name,
                                      const std::optional<std::string>& host_name) {
  if (auto name = name_from(computer_name)) return *name;
  if (auto name = name_from(host_name)) return *name;
  return name_from(platform::system_host_name()).value_or(std::string(kFallbackName));
}

}  // namespace brovanthe
