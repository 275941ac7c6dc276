#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "protocol/terminal_target.h"

namespace brovanthe {

// What a new terminal session runs, where, and under which title.
struct CreateSessionOptions {
  std::optional<std::filesystem::path> cwd;
  std::optional<std::string> title;
  // An earlier conversation of the agent tool to continue; the shell ignores it.
  std::optional<std::string> resume_session_id;
  TerminalTarget target = TerminalTarget::Shell;
  // Lines shown at the top of the session's screen, before anything its program writes: what the
  // program was started without, and why. Line feeds end lines.
  std::string notice;
};

}  // namespace brovanthe
