#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agents/agent_folders.h"
#include "agents/launch_settings.h"
#include "platform/launch.h"
#include "protocol/terminal_target.h"

namespace brovanthe::agents {

// The fixed flags an agent is started with, in order; none for the shell.
std::span<const std::string_view> agent_default_flags(TerminalTarget target);

// The conversation a session of `target` resumes: the accepted resume id (see accepted_resume_id)
// for an agent that can resume one; none for the shell and brindaq.
std::optional<std::string> resumed_conversation_id(TerminalTarget target,
                                                   std::optional<std::string_view> resume_id);

// What an agent session's child is started with: the agent's program (from its
// runtime folder under `base`, else by name on the PATH) with the flags, then
// the words that resume a conversation (codex "resume", claude "-r",
// quenderly "--resume"; brindaq cannot resume) when the resume id is accepted
// (see accepted_resume_id); the environment puts the runtime folders before the
// PATH of `settings` and adds each agent's own variables (the game agent's
// model API is the account service of `settings`, its token read beside `base` or in the data folder
// of `settings`). Never fails: whatever is missing
// only leaves something out. The shell has no profile: asking is a programming
// error that stops the process.
LaunchSpec agent_launch_spec(TerminalTarget target, std::optional<std::string_view> resume_id,
                             std::span<const std::string_view> flags, const LaunchSettings& settings,
                             const std::filesystem::path& base = app_base_dir());

}  // namespace brovanthe::agents
