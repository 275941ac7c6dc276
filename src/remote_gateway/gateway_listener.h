#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "config/listen_address.h"
#include "platform/unique_fd.h"

namespace brovanthe {

// The gateway's listening socket, bound and listening before the gateway
// thread starts: a port already in use stops the start in the caller, before
// anything that the gateway would serve has been built.
class GatewayListener {
 public:
  // Opens, binds and listens on `listen` (logs "remote gateway listening on {}").
  // Fails, not logged, with one line naming the address and the system's reason: "failed to bind
  // remote gateway on {}: {}". The caller, which knows where the address was set, says so.
  static Result<GatewayListener> open(const ListenAddress& listen);

  const ListenAddress& address() const { return address_; }
  // The bound port: the system's choice when the address asked for port 0.
  std::uint16_t port() const { return port_; }
  // Hands the listening descriptor on; the listener is empty afterwards.
  platform::UniqueFd take_socket() { return std::move(socket_); }

 private:
  GatewayListener(ListenAddress address, platform::UniqueFd socket, std::uint16_t port)
      : address_(address), socket_(std::move(socket)), port_(port) {}

  ListenAddress address_;
  platform::UniqueFd socket_;
  std::uint16_t port_;
};

}  // namespace brovanthe
