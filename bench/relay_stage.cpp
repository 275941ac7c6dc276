/*
 * Sets up and takes down what the relay benchmarks run on: shells that print without pause and a
 * relay link to the fake service. start_floods gives the session ids that stop_floods later
 * interrupts, and connect_relay gives a handle only once the fake has seen a socket.
 */
#include "relay_stage.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "app/relay/relay_test_support.h"
#include "watch_clients.h"

namespace brovanthe::bench {

std::optional<std::vector<SessionId>> start_floods(TerminalRegistry& registry,
                                                   const std::filesystem::path& folder, int count) {
  std::vector<SessionId> floods;
  for (int index = 0; index < count; ++index) {
    CreateSessionOptions options;
    options.cwd = folder;
    auto created = registry.create_session(options);
    if (!created) {
      fmt::print(stderr, "{}\n", created.error().message());
      return std::nullopt;
    }
    floods.push_back(created->id);
    (void)registry.resize_session(created->id, 100, 40);
  }
  // Gives the shells time to start before the command is typed into them; the longer pause after
  // it lets the output get going.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (const auto& id : floods) (void)registry.write_input(id, flood_command());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return floods;
}

void stop_floods(TerminalRegistry& registry, const std::vector<SessionId>& floods) {
  // Ctrl-C interrupts the printing first; the closing then takes in every session of the registry,
  // not only the floods.
  for (const auto& id : floods) (void)registry.write_input(id, "\x03");
  for (const auto& info : registry.list_sessions()) (void)registry.close_session(info.id);
}

std::optional<RelayHandle> connect_relay(const test_support::FakeRelayService& relay,
                                         SharedWorkspaceHandle workspace,
                                         const std::filesystem::path& data_folder) {
  RelayConfig config;
  config.base_url = relay.base_url();
  config.password = "bench";
  RelayHandle handle = start_relay(config, std::move(workspace), data_folder, nullptr);
  handle.commands.send({RelayCommand::Connect{"business-1", handle.device_id, "host"}});
  if (!relay.wait_for_sockets(1, std::chrono::seconds(30))) {
    fmt::print(stderr, "the relay link did not connect\n");
    // The link was started even though no socket came, and the caller gets no handle to stop it
    // with.
    test_support::stop_relay(handle);
    return std::nullopt;
  }
  return handle;
}

std::string phone_name(int index) { return fmt::format("phone-{}", index); }

std::string phone_frame(const std::string& phone, const nlohmann::json& payload) {
  return nlohmann::json{{"type", "relay"}, {"from", phone}, {"to", "host:d-1"}, {"payload", payload}}.dump();
}

}  // namespace brovanthe::bench
