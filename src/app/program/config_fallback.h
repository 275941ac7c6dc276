#pragma once

#include "config/agent_config.h"

namespace brovanthe {

// The configuration from "agent.toml" in the working directory, or the complete
// defaults when that file cannot be read or parsed. A missing file is the
// normal case and only a warning; a file that is there but cannot be read or
// parsed is logged as an error: the fallback silently resets safety settings
// such as the allowed origins.
AgentConfig load_config_or_default();

}  // namespace brovanthe
