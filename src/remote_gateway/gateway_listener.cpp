/*
 * Opens a listening TCP socket and returns it as an owned descriptor, detached from the Asio
 * objects that made it. The address becomes an endpoint, and a temporary acceptor is opened,
 * configured, bound and set listening. One error_code runs through these steps: once it is set the
 * later ones are skipped, and the caller gets a single Error.
 */
#include "remote_gateway/gateway_listener.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <cerrno>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/close_on_exec.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

tcp::endpoint to_endpoint(const ListenAddress& address) {
  if (address.family == ListenAddress::Family::ipv4) {
    asio::ip::address_v4::bytes_type bytes;
    // An IPv4 address takes just the first 4 bytes of the array.
    std::copy_n(address.address.begin(), bytes.size(), bytes.begin());
    return {asio::ip::address_v4(bytes), address.port};
  }
  asio::ip::address_v6::bytes_type bytes;
  std::copy_n(address.address.begin(), bytes.size(), bytes.begin());
  return {asio::ip::address_v6(bytes, address.scope_id), address.port};
}

boost::system::error_code open_listener(tcp::acceptor& acceptor, const ListenAddress& address) {
  const auto endpoint = to_endpoint(address);
  boost::system::error_code error;
  acceptor.open(endpoint.protocol(), error);
  if (!error && !platform::set_close_on_exec(acceptor.native_handle())) {
    // errno is read straight after the failed call, before another call can overwrite it.
    error = boost::system::error_code(errno, boost::system::system_category());
  }
  // Has to precede bind: it lets a restarted gateway take a port that old connections still hold
  // in TIME_WAIT.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  // `[::]` takes IPv4 clients as well.
  if (!error && endpoint.address().is_v6() && address.is_unspecified()) {
    acceptor.set_option(asio::ip::v6_only(false), error);
  }
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  return error;
}

}  // namespace

Result<GatewayListener> GatewayListener::open(const ListenAddress& address) {
  // Only to open the socket: the gateway thread serves it on its own runtime.
  asio::io_context io;
  tcp::acceptor acceptor(io);
  boost::system::error_code error = open_listener(acceptor, address);
  std::uint16_t port = 0;
  // For port 0 the system chooses at bind, so the number is read back from the socket.
  if (!error) port = acceptor.local_endpoint(error).port();
  platform::UniqueFd socket;
  // Releasing detaches the descriptor; otherwise the acceptor's destructor would close it on
  // return.
  if (!error) socket.reset(acceptor.release(error));
  // Not logged: the caller reports it, once.
  if (error) return Error("failed to bind remote gateway on " + address.to_string() + ": " + error.message());
  logger_for(log_targets::kRemoteGateway)->info("remote gateway listening on {}", address.to_string());
  return GatewayListener(address, std::move(socket), port);
}

}  // namespace brovanthe
