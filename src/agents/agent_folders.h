#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "protocol/terminal_target.h"

namespace brovanthe::agents {

// The folder the agent tools are installed under: the executable's folder,
// else the working directory, else ".".
std::filesystem::path app_base_dir();

// base/runtime/node; node itself is in its "bin" folder. Not checked to exist.
std::filesystem::path node_runtime_dir(const std::filesystem::path& base = app_base_dir());

// base/runtime/<agent>; none for the shell. Not checked to exist.
std::optional<std::filesystem::path> agent_runtime_dir(TerminalTarget target,
                                                       const std::filesystem::path& base = app_base_dir());

// The agent's program file in its runtime folder when an entry of any kind is there.
std::optional<std::filesystem::path> agent_program_path(TerminalTarget target,
                                                        const std::filesystem::path& base = app_base_dir());

// The program to start: the installed file's path, else the bare name looked up
// on the child's PATH. None for the shell.
std::optional<std::string> agent_program(TerminalTarget target,
                                         const std::filesystem::path& base = app_base_dir());

}  // namespace brovanthe::agents
