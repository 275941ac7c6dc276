#include "app/program/config_fallback.h"

#include <filesystem>
#include <system_error>

#include "base/log_targets.h"
#include "base/logging.h"
#include "config/load_agent_config.h"

namespace brovanthe {

Result<StartConfig> load_config_or_default() {
  const std::filesystem::path path = "agent.toml";
  auto loaded = load_agent_config(path);
  if (loaded) return StartConfig{.config = std::move(loaded).value(), .from_file = true};
  // A link to nothing is there all the same: the user meant a file.
  std::error_code status_error;
  const bool missing =
      std::filesystem::symlink_status(path, status_error).type() == std::filesystem::file_type::not_found;
  if (!missing) return std::move(loaded).error();
  logger_for(log_targets::kConfigFallback)
      ->warn("falling back to default config: {}", loaded.error().message());
  return StartConfig{};
}

}  // namespace brovanthe
