#include "app/program/config_fallback.h"

#include <filesystem>
#include <system_error>

#include "base/log_targets.h"
#include "base/logging.h"
#include "config/load_agent_config.h"

namespace brovanthe {

AgentConfig load_config_or_default() {
  const std::filesystem::path path = "agent.toml";
  auto loaded = load_agent_config(path);
  if (loaded) return std::move(loaded).value();
  // Without the file the defaults are the normal case; a file that is there but refused is not.
  std::error_code status_error;
  const bool missing =
      std::filesystem::symlink_status(path, status_error).type() == std::filesystem::file_type::not_found;
  const auto level = missing ? spdlog::level::warn : spdlog::level::err;
  // The outermost message only: the causes may quote parts of the file.
  logger_for(log_targets::kConfigFallback)
      ->log(level, "falling back to default config: {}", loaded.error().message());
  return AgentConfig{};
}

}  // namespace brovanthe
