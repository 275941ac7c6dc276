// The real gateway for the browser tests: a terminal registry of `sh` sessions and an empty workspace,
// listening on 127.0.0.1. Prints the bound port alone on a line, then serves until standard input
// closes or SIGTERM/SIGINT arrives; on the way out the sessions are closed, then the gateway.
//   gateway_test_server [--port N] [--fake-desktop] [--velmora-account ID PASSWORD NAME [--signed-in]]
// --port lets a test restart the gateway where a page is already trying to reconnect.
// --velmora-account gives the fake desktop a game platform account to sign in with (--signed-in: at
// once). With a fake desktop, each line on standard input is a script line for it (see
// desktop_script.h); the server answers each on standard output with "desktop scripted" or
// "desktop script refused: " and the reason.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/logging.h"
#include "base/result.h"
#include "config/environment_settings.h"
#include "pages/web/desktop_script.h"
#include "platform/broken_pipes.h"
#include "platform/free_memory.h"
#include "platform/unique_fd.h"
#include "remote_gateway/fake_desktop_integration.h"
#include "remote_gateway/remote_gateway.h"

namespace brovanthe {
namespace {

struct ServerOptions {
  std::uint16_t port = 0;
  bool fake_desktop = false;
  std::optional<test_support::FakeDesktopGames::VelmoraAccount> velmora_account;
  bool signed_in = false;
};

Result<std::uint16_t> parse_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return Error("invalid port \"" + std::string(text) + "\"");
  }
  return static_cast<std::uint16_t>(value);
}

Result<ServerOptions> parse_options(int argc, char** argv) {
  ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--fake-desktop") {
      options.fake_desktop = true;
    } else if (argument == "--velmora-account" && i + 3 < argc) {
      options.fake_desktop = true;
      options.velmora_account = {argv[i + 1], argv[i + 2], argv[i + 3]};
      i += 3;
    } else if (argument == "--signed-in") {
      options.signed_in = true;
    } else if (argument == "--port" && i + 1 < argc) {
      auto port = parse_port(argv[++i]);
      if (!port) return port.error();
      options.port = *port;
    } else {
      return Error("unknown argument \"" + std::string(argument) + "\"");
    }
  }
  return options;
}

// SIGTERM and SIGINT as a readable descriptor. Blocked before any thread starts, so that every
// thread of the gateway inherits the mask and only this descriptor sees them.
Result<platform::UniqueFd> stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  if (const int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
    return system_error(error).context("cannot block the stop signals");
  }
  platform::UniqueFd fd(::signalfd(-1, &signals, SFD_CLOEXEC));
  if (!fd.valid()) return system_error(errno).context("cannot open a signal descriptor");
  return fd;
}

// One line of standard input, applied to the fake desktop; the answer tells the test when it holds.
void apply_desktop_line(test_support::FakeDesktopIntegration& desktop, const std::string& line) {
  if (auto applied = test_support::apply_desktop_script(desktop, line); !applied) {
    std::cout << "desktop script refused: " << applied.error().message() << std::endl;
    return;
  }
  std::cout << "desktop scripted" << std::endl;
}

// Returns when standard input reaches its end (or fails) or a stop signal arrives; hands every whole
// line read meanwhile to `on_line`.
template <typename OnLine>
void wait_for_stop(const platform::UniqueFd& signals, OnLine on_line) {
  pollfd watched[] = {{STDIN_FILENO, POLLIN, 0}, {signals.get(), POLLIN, 0}};
  char buffer[4096];
  std::string pending;
  for (;;) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    if (watched[0].revents != 0) {
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        on_line(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
  }
}

int serve(const ServerOptions& options) {
  auto signals = stop_signals();
  if (!signals) {
    std::cerr << signals.error().chain() << "\n";
    return 1;
  }
  // Before any thread, as the program starts: the benchmarks measure this server's memory.
  platform::return_large_blocks_when_freed();
  // Log lines share standard output with the port; a reader that went away must not kill the server.
  platform::ignore_broken_pipes();

  // Read as the program reads it: the pages' locale, the log and the sessions' PATH.
  const EnvironmentSettings settings = read_environment_settings();
  configure_logs(settings.logs);
  TerminalRegistry registry("/bin/sh", TerminalRegistry::kSessionLimit,
                            {.path = settings.path,
                             .pallastro_api_base = settings.pallastro_api_base,
                             .game_agent_no_proxy = std::nullopt,
                             .data_folder = settings.data_folder});
  auto workspace = std::make_shared<SharedWorkspace>(registry);
  std::shared_ptr<test_support::FakeDesktopIntegration> fake;
  if (options.fake_desktop) fake = std::make_shared<test_support::FakeDesktopIntegration>();
  if (options.velmora_account) fake->games().use_velmora_account(*options.velmora_account, options.signed_in);
  DesktopIntegration desktop = fake ? fake->integration() : DesktopIntegration{};

  GatewayConfig config;
  config.listen = *parse_listen_address("127.0.0.1:" + std::to_string(options.port));
  // Nothing here looks beyond loopback for a pairing address.
  const platform::LanProbe no_lan = [] { return std::optional<std::string>(); };
  auto started = RemoteGateway(std::move(config), no_lan, settings).start(workspace, std::move(desktop));
  if (!started) {
    std::cerr << started.error().chain() << "\n";
    return 1;
  }
  std::optional<GatewayHandle> gateway(std::move(started).value());
  const auto port = gateway->bound_port_for_testing();
  if (!port) {
    std::cerr << "cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  std::cout << *port << std::endl;

  wait_for_stop(*signals, [&fake](const std::string& line) {
    if (fake) apply_desktop_line(*fake, line);
  });
  // As the program stops: the sessions first, so that their output stops and the gateway ends its
  // connections on a quiet machine.
  (void)registry.close_all_sessions();
  gateway.reset();
  return 0;
}

}  // namespace
}  // namespace brovanthe

int main(int argc, char** argv) {
  auto options = brovanthe::parse_options(argc, argv);
  if (!options) {
    std::cerr
        << options.error().message()
        << "\nusage: gateway_test_server [--port N] [--fake-desktop] [--velmora-account ID PASSWORD NAME "
           "[--signed-in]]\n";
    return 2;
  }
  return brovanthe::serve(*options);
}
