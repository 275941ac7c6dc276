#pragma once

#include "base/result.h"
#include "config/agent_config.h"

namespace brovanthe {

// The configuration that the start runs with.
struct StartConfig {
  AgentConfig config;
  // False when there is no agent.toml and `config` holds the complete defaults.
  bool from_file = false;
};

// The configuration from "agent.toml" in the working directory, or the complete defaults when
// there is no such file: the normal case for a newcomer, logged as a warning. A file that is there
// but cannot be read, parsed or typed fails with the loader's message (the file, the line, the
// column and the key): the defaults in its place would, among others, serve every session on all
// interfaces where the file kept them to this machine.
Result<StartConfig> load_config_or_default();

}  // namespace brovanthe
