// The operation whose part is not in this backend yet: the game platform. It
// answers as the gateway does without a backend.
#include <nlohmann/json.hpp>

#include "shell/web_backend/web_desktop_backend.h"

namespace brovanthe {
namespace {

constexpr std::string_view kUnavailable = "desktop integration unavailable";

Error unavailable() { return Error(std::string(kUnavailable)); }

}  // namespace

Result<nlohmann::json> WebDesktopBackend::velmora_action(std::string, nlohmann::json) {
  return unavailable();
}

}  // namespace brovanthe
