#pragma once

#include "shared/config/agent_config.h"

namespace brovanthe {

// The configuration from "agent.toml" in the working directory, or the complete
// defaults when that file cannot be read or parsed. The fallback is logged as
// an error: it silently resets safety settings such as the allowed origins.
AgentConfig load_config_or_default();

}  // namespace brovanthe
