#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/web_main/program_process.h"

namespace brovanthe::test_support {

// A loopback port that was free a moment ago, for a program that must be told its port.
inline std::uint16_t free_loopback_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// agent.toml in `folder`: the gateway on `listen`, the relay link off (no outside service).
inline void write_agent_toml(const std::filesystem::path& folder, const std::string& listen) {
  std::ofstream(folder / "agent.toml")
      << "[gateway]\nlisten = \"" << listen << "\"\n\n[relay]\nenabled = false\n";
}

// The program's data folder under `folder`, no display, plain log lines, and the online
// services at the given addresses.
inline ProgramProcess::EnvChanges program_environment(const std::filesystem::path& folder,
                                                      const std::string& account_base,
                                                      const std::string& platform_base) {
  return {{"APPDATA", (folder / "data").string()}, {"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt},       {"NO_COLOR", "1"},
          {"PALLASTRO_API_BASE", account_base},    {"VELMORA_API_BASE", platform_base}};
}

// Waits until the program serves without a window: its notice ends with how to stop it.
inline bool serves_without_window(const ProgramProcess& program) {
  return eventually([&] { return program.standard_output().find("Stop with Ctrl+C.") != std::string::npos; },
                    std::chrono::seconds(30));
}

}  // namespace brovanthe::test_support
