/*
 * Defines the handle's special members where GatewayRunning is complete, as its unique_ptr needs
 * to destroy it.
 */
#include "remote_gateway/gateway_handle.h"

#include <utility>

#include "remote_gateway/gateway_running.h"

namespace brovanthe {

GatewayHandle::GatewayHandle(std::unique_ptr<GatewayRunning> running, GatewayInfo info)
    : running_(std::move(running)), info_(std::move(info)) {}
GatewayHandle::GatewayHandle(GatewayHandle&&) noexcept = default;
// Assigning over a live handle destroys its old GatewayRunning, which blocks until that gateway's
// thread is joined.
GatewayHandle& GatewayHandle::operator=(GatewayHandle&&) noexcept = default;
GatewayHandle::~GatewayHandle() = default;

std::optional<std::uint16_t> GatewayHandle::bound_port_for_testing() const { return running_->bound->wait(); }

std::size_t GatewayHandle::joined_requests_for_testing() const { return running_->blocking.joined.joined(); }

}  // namespace brovanthe
