#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "remote_gateway/remote_gateway.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe::test_support {

// The whole gateway as the window host starts it, with a registry of `sh`
// sessions, on a loopback port chosen by the system, with the program's
// environment `settings`. Closes its sessions at the end.
class StartedGateway {
 public:
  // The probe finds no network by default: nothing here looks beyond loopback.
  explicit StartedGateway(
      DesktopIntegration desktop = {}, GatewayConfig config = {},
      platform::LanProbe lan_probe = [] { return std::optional<std::string>(); },
      EnvironmentSettings settings = {})
      : handle_(start(std::move(desktop), std::move(config), std::move(lan_probe), std::move(settings))),
        port_(*handle_->bound_port_for_testing()) {}
  ~StartedGateway() {
    release();
    for (const auto& session : registry().list_sessions()) (void)registry().close_session(session.id);
  }
  StartedGateway(const StartedGateway&) = delete;
  StartedGateway& operator=(const StartedGateway&) = delete;

  std::uint16_t port() const { return port_; }
  TerminalRegistry& registry() { return workspace_->registry(); }
  SharedWorkspace& workspace() { return *workspace_; }
  // For another client of the process (the relay link) to change the same workspace.
  const SharedWorkspaceHandle& workspace_handle() const { return workspace_; }
  const GatewayHandle& handle() const { return *handle_; }
  void release() { handle_.reset(); }

  // A new `sh` session, shown in the workspace as the clients would.
  SessionInfo open_shell() {
    auto session = workspace_->create_and_show({});
    if (!session) throw std::runtime_error(session.error().chain());
    return *session;
  }

 private:
  std::optional<GatewayHandle> start(DesktopIntegration desktop, GatewayConfig config,
                                     platform::LanProbe lan_probe, EnvironmentSettings settings) {
    config.listen = *parse_listen_address("127.0.0.1:0");
    auto handle = RemoteGateway(std::move(config), std::move(lan_probe), std::move(settings))
                      .start(workspace_, std::move(desktop));
    if (!handle) throw std::runtime_error(handle.error().chain());
    return std::move(handle).value();
  }

  SharedWorkspaceHandle workspace_ = std::make_shared<SharedWorkspace>(TerminalRegistry("sh"));
  std::optional<GatewayHandle> handle_;
  std::uint16_t port_;
};

}  // namespace brovanthe::test_support
