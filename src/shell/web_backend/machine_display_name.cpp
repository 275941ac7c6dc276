/*
 * Finds a name for this machine by trying two environment variables and then the system's host
 * name, with a fixed name as the last resort.
 */
#include "shell/web_backend/machine_display_name.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/utf8_text.h"
#include "platform/host_name.h"

namespace brovanthe {
namespace {

constexpr std::string_view kFallbackName = "Tavo";

// An unset or invalid UTF-8 value gives none, so the next source is tried. A blank value counts as
// found and gives the fallback name, which ends the search.
std::optional<std::string> name_from(std::optional<std::string> value) {
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*value);
  return std::string(trimmed.empty() ? kFallbackName : trimmed);
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string machine_display_name() {
  if (auto name = name_from(environment("COMPUTERNAME"))) return *name;
  if (auto name = name_from(environment("HOSTNAME"))) return *name;
  return name_from(platform::system_host_name()).value_or(std::string(kFallbackName));
}

}  // namespace brovanthe
