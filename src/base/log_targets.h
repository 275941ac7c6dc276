#pragma once

#include <string_view>

namespace brovanthe::log_targets {

// Every target of the structured log, each named after the room under src/ that logs, so that a
// level filter such as "app/backend=debug" names what the tree shows.
inline constexpr std::string_view kPlatform = "platform";
inline constexpr std::string_view kAgents = "agents";
inline constexpr std::string_view kRelay = "app/relay";
inline constexpr std::string_view kAccount = "app/online/account";
inline constexpr std::string_view kGames = "app/online/games";
inline constexpr std::string_view kHistory = "app/history";
inline constexpr std::string_view kUpgrade = "app/upgrade";
inline constexpr std::string_view kBackend = "app/backend";
inline constexpr std::string_view kProgram = "app/program";

// Names the log's readers already filter by, kept as they are: the terminal core's and the
// gateway's, and the configuration fallback's warning, which the program logs.
inline constexpr std::string_view kTerminalCore = "terminal_core";
inline constexpr std::string_view kRemoteGateway = "remote_gateway";
inline constexpr std::string_view kConfigFallback = "app_shell::util";

}  // namespace brovanthe::log_targets
