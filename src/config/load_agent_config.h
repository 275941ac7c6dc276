#pragma once

#include <filesystem>

#include "base/result.h"
#include "config/agent_config.h"

namespace brovanthe {

// Reads the configuration file at `path` (a relative path resolves against the
// working directory). Fails with "failed to read config at {path}: {reason}"
// when the file cannot be read, is larger than 1 MiB (refused before it is
// read) or is not UTF-8, and with "failed to parse config
// at {path}: {reason}" on a TOML syntax error or any refused value, the reason
// naming the line and column and, where it can be told, the key: one line, all
// in the message. Values are kept exactly as written.
Result<AgentConfig> load_agent_config(const std::filesystem::path& path);

}  // namespace brovanthe
