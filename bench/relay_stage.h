#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/relay/relay_link.h"
#include "fakes/fake_relay_service.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe::bench {

// The stage of the relay benchmarks: shells printing millisecond stamps without pause
// (flood_command()), and the program's relay link to our relay service fake on loopback.

// `count` shells of 100x40 in `registry`, each flooding; none when one could not start (said on
// standard error). Returns once the floods are under way.
std::optional<std::vector<SessionId>> start_floods(TerminalRegistry& registry,
                                                   const std::filesystem::path& folder, int count);
// Ends the floods and closes every session of the registry.
void stop_floods(TerminalRegistry& registry, const std::vector<SessionId>& floods);

// The workspace's relay link, connected to `relay`; none when it did not connect within 30 s (said on
// standard error). End it with test_support::stop_relay.
std::optional<RelayHandle> connect_relay(const test_support::FakeRelayService& relay,
                                         SharedWorkspaceHandle workspace,
                                         const std::filesystem::path& data_folder);

std::string phone_name(int index);
// A frame of the relay bringing `payload` to the program from `phone`.
std::string phone_frame(const std::string& phone, const nlohmann::json& payload);

}  // namespace brovanthe::bench
