#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/terminal_target.h"

namespace brovanthe::agents {

// The user and agent messages of a Codex conversation as one text: "› {}" for
// the user, "• {}" for the agent, one empty line between them. The session
// file is the first under .codex/sessions in `home` whose name holds the id, else
// the first that names the id within its first 20 lines. None for a blank id
// (without touching the disk), without a home folder, when no file is found, or
// when it has no message.
std::optional<std::string> read_codex_transcript(std::string_view conversation_id,
                                                 const std::optional<std::filesystem::path>& home);

// The conversation of an agent session started to resume `resume_id`: only Codex keeps one
// that can be read; none for the other targets.
std::optional<std::string> session_transcript(TerminalTarget target, std::string_view resume_id,
                                              const std::optional<std::filesystem::path>& home);

}  // namespace brovanthe::agents
