#include "shell/util/config_fallback.h"

#include "base/logging.h"
#include "shared/config/load_agent_config.h"

namespace brovanthe {

AgentConfig load_config_or_default() {
  auto loaded = load_agent_config("agent.toml");
  if (loaded) return std::move(loaded).value();
  // The outermost message only: the causes may quote parts of the file.
  logger_for("app_shell::util")->error("falling back to default config: {}", loaded.error().message());
  return AgentConfig{};
}

}  // namespace brovanthe
