/*
 * Starts a gateway on loopback for a test and talks to it over one blocking connection. send()
 * builds a message, writes it and reads one reply; a test that alters the message or expects
 * several replies calls those steps itself. Socket and read buffer are shared by the calls, so
 * replies come back in the order the requests were written.
 */
#include "remote_gateway/gateway_fixture.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>

namespace brovanthe::test_support {

std::optional<GatewayHandle> RunningGateway::start(Router router, GatewayConfig config, GatewayLimits limits,
                                                   const EnvironmentSettings& settings) {
  // Replaces any address in the caller's config. Port 0 lets the system pick a free one.
  config.listen = *parse_listen_address("127.0.0.1:0");
  auto handle = start_gateway_server(config, std::move(router), limits, {}, settings);
  if (!handle) throw std::runtime_error(handle.error().chain());
  return std::move(handle).value();
}

TestClient::TestClient(std::uint16_t port, std::string host) : socket_(io_), host_(std::move(host)) {
  socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  host_ += ":" + std::to_string(port);
}

HttpReply TestClient::send(http::verb method, const std::string& target, const Headers& headers,
                           std::optional<std::string> body) {
  write(request(method, target, headers, std::move(body)));
  return read(method == http::verb::head);
}

void TestClient::write(const http::request<http::string_body>& message) { http::write(socket_, message); }

HttpReply TestClient::read(bool head_request) {
  http::response_parser<http::string_body> parser;
  // A HEAD reply may state a Content-Length but carries no body; without the skip the read would
  // wait for it.
  parser.skip(head_request);
  parser.body_limit(boost::none);
  http::read(socket_, buffer_, parser);
  return parser.release();
}

http::request<http::string_body> TestClient::request(http::verb method, const std::string& target,
                                                     const Headers& headers,
                                                     std::optional<std::string> body) const {
  http::request<http::string_body> message(method, target, 11);
  message.set(http::field::host, host_);
  for (const auto& [name, value] : headers) message.set(name, value);
  if (body) {
    message.body() = std::move(*body);
    message.prepare_payload();
  }
  return message;
}

bool TestClient::closed_by_server() {
  char byte;
  boost::system::error_code error;
  socket_.read_some(boost::asio::buffer(&byte, 1), error);
  // A reset counts too: a server that closes with unread input may cause one instead of a plain
  // end of stream.
  return error == boost::asio::error::eof || error == boost::asio::error::connection_reset;
}

bool refuses_connections_within(std::uint16_t port, std::chrono::milliseconds limit) {
  return eventually(
      [port] {
        try {
          TestClient probe(port);
          return false;
        } catch (const boost::system::system_error&) {
          return true;
        }
      },
      limit);
}

}  // namespace brovanthe::test_support
