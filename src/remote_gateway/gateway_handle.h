#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "protocol/pairing_replies.h"

namespace brovanthe {

struct GatewayRunning;

// The running gateway, owned by the window host. Releasing it (destruction)
// stops the server gracefully and joins the gateway thread: no new
// connections, requests in progress (blocking ones included) are finished and
// answered, blocking ones still queued are answered 503 without running, idle
// keep-alive connections are closed; upgraded WebSocket connections are not
// waited for.
class GatewayHandle {
 public:
  GatewayHandle(std::unique_ptr<GatewayRunning> running, GatewayInfo info);
  GatewayHandle(GatewayHandle&&) noexcept;
  GatewayHandle& operator=(GatewayHandle&&) noexcept;
  ~GatewayHandle();

  // The info computed at start, with the pairing offer issued then.
  const GatewayInfo& info() const { return info_; }

  // For tests that listen on port 0: blocks until the gateway serves and gives
  // its port, or nullopt when its thread could not serve.
  std::optional<std::uint16_t> bound_port_for_testing() const;
  // How many requests await the run of another request of their key (RouteJoin).
  std::size_t joined_requests_for_testing() const;

 private:
  std::unique_ptr<GatewayRunning> running_;
  GatewayInfo info_;
};

}  // namespace brovanthe
