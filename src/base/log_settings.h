#pragma once

#include <optional>
#include <string>

namespace brovanthe {

// How the structured log filters and shows its lines: the program takes these from its
// environment at start (SPDLOG_LEVEL, NO_COLOR). A default record logs errors only, in colour.
struct LogSettings {
  // spdlog's level list, as "info" or "warn,remote_gateway=debug".
  std::optional<std::string> levels;
  bool colour = true;
};

}  // namespace brovanthe
