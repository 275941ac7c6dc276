#pragma once

// Private to the configuration loader: keeps toml++ out of the public headers.

#include <toml++/toml.h>

#include "base/result.h"
#include "config/agent_config.h"

namespace brovanthe {

// Fills an AgentConfig from a parsed agent.toml. Missing keys take their
// defaults; the first refused value or unknown key fails the whole reading with
// its position and key path.
Result<AgentConfig> read_agent_config(const toml::table& root);

}  // namespace brovanthe
