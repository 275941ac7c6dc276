#pragma once

// Private to the configuration loader: keeps toml++ out of the public headers.

#include <toml++/toml.h>

#include "base/result.h"
#include "config/agent_config.h"

namespace brovanthe {

// Fills an AgentConfig from a parsed agent.toml. Unknown keys are skipped and
// missing ones take their defaults; the first refused value fails the whole
// reading with the position and key path of that value.
Result<AgentConfig> read_agent_config(const toml::table& root);

}  // namespace brovanthe
