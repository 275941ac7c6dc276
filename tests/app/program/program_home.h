#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/program/program_process.h"
#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/ws_test_client.h"

namespace brovanthe::test_support {

// A loopback port that was free a moment ago, for a program that must be told its port. Chosen
// below the system's range for outgoing connections: a port the system handed out could be handed
// out again, to a connection of a test running beside, before the program binds it.
inline std::uint16_t free_loopback_port() {
  constexpr std::uint16_t kLowest = 20000;
  constexpr std::uint16_t kBelowEphemeral = 32768;
  std::random_device seed;
  std::uniform_int_distribution<int> pick(kLowest, kBelowEphemeral - 1);
  boost::asio::io_context io;
  while (true) {
    const auto port = static_cast<std::uint16_t>(pick(seed));
    boost::asio::ip::tcp::acceptor acceptor(io);
    boost::system::error_code error;
    acceptor.open(boost::asio::ip::tcp::v4(), error);
    if (!error) acceptor.bind({boost::asio::ip::make_address("127.0.0.1"), port}, error);
    if (!error) return port;
  }
}

// agent.toml in `folder`: the gateway on `listen` (and the base of its pairing links when given),
// the relay link off (no outside service).
inline void write_agent_toml(const std::filesystem::path& folder, const std::string& listen,
                             const std::string& public_base_url = "") {
  std::ofstream file(folder / "agent.toml");
  file << "[gateway]\nlisten = \"" << listen << "\"\n";
  if (!public_base_url.empty()) file << "public_base_url = \"" << public_base_url << "\"\n";
  file << "\n[relay]\nenabled = false\n";
}

// The program's data folder under `folder`, a home of its own there (a shell that a test ends
// mid-start must not run the machine's shell start-up files, which may hold locks of their
// own), no display, plain log lines, and the online services at the given addresses.
inline ProgramProcess::EnvChanges program_environment(const std::filesystem::path& folder,
                                                      const std::string& account_base,
                                                      const std::string& platform_base) {
  return {{"APPDATA", (folder / "data").string()},
          {"HOME", folder.string()},
          {"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"NO_COLOR", "1"},
          {"PALLASTRO_API_BASE", account_base},
          {"VELMORA_API_BASE", platform_base}};
}

// Waits until the program serves without a window: its notice ends with how to stop it.
inline bool serves_without_window(const ProgramProcess& program) {
  return eventually([&] { return program.standard_output().find("Stop with Ctrl+C.") != std::string::npos; },
                    std::chrono::seconds(30));
}

// The UI log's lines without the "[{seconds}] " of each.
inline std::vector<std::string> ui_log_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("] ") + 2));
  return lines;
}

inline std::vector<std::string> elevation_lines() {
  if (::geteuid() == 0) return {"desktop elevation already active"};
  return {"desktop elevation requested",
          "desktop elevation relaunch skipped: elevation relaunch is not supported on this platform"};
}

// The UI log's lines of every start, before the gateway starts.
inline std::vector<std::string> start_lines() {
  std::vector<std::string> lines = elevation_lines();
  for (const char* line :
       {"desktop web shell startup", "config loaded", "upgrade check skipped for Velmora game shell",
        "startup upgrade preflight finished without updates", "startup upgrade preflight no updates"}) {
    lines.emplace_back(line);
  }
  return lines;
}

// Opens a shell through the gateway's WebSocket and runs `command` in it; the session's id once
// the command shows in its pane, none (with the failure reported) otherwise.
inline std::optional<std::string> open_shell_running(std::uint16_t port, const std::string& command) {
  WsTestClient socket(port);
  // The workspace the gateway sends as the connection opens comes first: with a shell open already,
  // it would pass for the answer to this create.
  socket.read_json();
  socket.send_text(R"({"type":"create_session","target":"shell"})");
  const nlohmann::json reply = socket.read_json();
  if (reply["type"] != "workspace") {
    ADD_FAILURE() << "no shell opened: " << reply.dump();
    return std::nullopt;
  }
  const std::string id = reply["workspace"]["active_session_id"];
  socket.send_text(nlohmann::json{{"type", "input"}, {"session_id", id}, {"data", command + "\r"}}.dump());
  const bool shown = eventually(
      [&] {
        return TestClient(port).send(http::verb::get, "/api/terminal/" + id).body().find(command) !=
               std::string::npos;
      },
      std::chrono::seconds(10));
  if (!shown) {
    ADD_FAILURE() << "the shell never showed " << command;
    return std::nullopt;
  }
  return id;
}

}  // namespace brovanthe::test_support
