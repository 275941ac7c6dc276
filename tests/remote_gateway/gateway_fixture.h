#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "remote_gateway/gateway_server.h"
#include "test_support/eventually.h"

namespace brovanthe::test_support {

namespace http = boost::beast::http;
using HttpReply = http::response<http::string_body>;
using Headers = std::vector<std::pair<std::string, std::string>>;

// A gateway on a loopback port chosen by the system.
class RunningGateway {
 public:
  static constexpr GatewayLimits kTestLimits{.io_threads = 2, .blocking_threads = 2};

  explicit RunningGateway(Router router, GatewayConfig config = {}, GatewayLimits limits = kTestLimits,
                          const EnvironmentSettings& settings = {})
      : handle_(start(std::move(router), std::move(config), limits, settings)),
        port_(*handle_->bound_port_for_testing()) {}

  std::uint16_t port() const { return port_; }
  void release() { handle_.reset(); }

 private:
  static std::optional<GatewayHandle> start(Router router, GatewayConfig config, GatewayLimits limits,
                                            const EnvironmentSettings& settings);

  std::optional<GatewayHandle> handle_;
  std::uint16_t port_;
};

// One keep-alive HTTP/1.1 connection to the gateway.
class TestClient {
 public:
  explicit TestClient(std::uint16_t port, std::string host = "127.0.0.1");

  // Sends one request; a "Host" among `headers` replaces the default one.
  HttpReply send(http::verb method, const std::string& target, const Headers& headers = {},
                 std::optional<std::string> body = std::nullopt);

  void write(const http::request<http::string_body>& message);

  HttpReply read(bool head_request = false);

  http::request<http::string_body> request(http::verb method, const std::string& target,
                                           const Headers& headers, std::optional<std::string> body) const;

  // True when the server has closed the connection (reads end of stream).
  bool closed_by_server();

  boost::asio::ip::tcp::socket& socket() { return socket_; }
  boost::beast::flat_buffer& buffer() { return buffer_; }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  std::string host_;
};

inline std::optional<std::string> header_of(const HttpReply& reply, std::string_view name) {
  const auto found = reply.find(name);
  if (found == reply.end()) return std::nullopt;
  return std::string(found->value());
}

// Keeps connecting until that fails, the listening socket being gone (shutdown has begun), or `limit`
// has passed; true when it failed.
bool refuses_connections_within(std::uint16_t port, std::chrono::milliseconds limit);

inline Route test_route(std::string method, std::string pattern, RouteHandler handler,
                        RequestBody body = RequestBody::ignored,
                        RouteExecution execution = RouteExecution::io_thread) {
  return {.method = std::move(method),
          .pattern = std::move(pattern),
          .body = body,
          .execution = execution,
          .handler = std::move(handler)};
}

}  // namespace brovanthe::test_support
