#pragma once

#include <array>
#include <string_view>

namespace brovanthe {

// What a terminal session runs, in declared order (the order of error listings).
enum class TerminalTarget { Shell, Codex, Claude, Brindaq, Quenderly };

inline constexpr std::array<TerminalTarget, 5> kAllTerminalTargets = {
    TerminalTarget::Shell, TerminalTarget::Codex, TerminalTarget::Claude, TerminalTarget::Brindaq,
    TerminalTarget::Quenderly};

// The JSON and TOML name: "shell", "codex", "claude", "brindaq", "quenderly".
std::string_view target_name(TerminalTarget target);
// The value name used in log lines: "Shell" ... "Quenderly".
std::string_view target_value_name(TerminalTarget target);

}  // namespace brovanthe
