#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agents/agent_folders.h"
#include "protocol/terminal_target.h"

namespace brovanthe::agents {

// The PATH an agent session runs under: node's bin folder, the agent's own
// folder (brindaq and quenderly only) and its node_modules/.bin, each when it
// exists, then the entries of `inherited_path`. None for the shell, when none of
// the agent's folders exists (the child keeps the inherited PATH), or when a
// folder holds ':' and so cannot stand in a PATH.
std::optional<std::string> agent_path_env(TerminalTarget target,
                                          std::optional<std::string_view> inherited_path,
                                          const std::filesystem::path& base = app_base_dir());

}  // namespace brovanthe::agents
