#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "remote_gateway/gateway_fixture.h"

namespace brovanthe::test_support {

// Whether a client offers permessage-deflate, as browsers do.
enum class WsCompression { offered, not_offered };

// A WebSocket client of the gateway's /ws over loopback, one call at a time.
class WsTestClient {
 public:
  explicit WsTestClient(std::uint16_t port, const Headers& headers = {},
                        WsCompression compression = WsCompression::offered);

  // The extensions the gateway's 101 answer agreed to.
  const std::string& extensions() const { return extensions_; }

  void send_text(const std::string& text);
  void send_binary(const std::string& bytes);
  void send_ping();
  void send_pong();

  std::string read_text();
  nlohmann::json read_json();
  // Sends one message and reads its reply.
  nlohmann::json ask(const nlohmann::json& message);

  // Reads until the connection fails; gives that failure.
  boost::system::error_code read_until_closed();

  // Whether the gateway has ended the connection (FIN or reset), seen without reading: a
  // client that reads nothing answers no ping.
  bool ended_by_gateway();

  // Keeps a read pending (so pings are answered, as a page does) until the gateway has sent `pings`
  // pings, then asks `message`. Null when the connection ended meanwhile or the pings did not come
  // within `limit`.
  nlohmann::json ask_after_pings(const nlohmann::json& message, int pings, std::chrono::milliseconds limit);

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket>& stream() { return socket_; }

 private:
  // Behind a pointer so that a client can be moved.
  std::unique_ptr<boost::asio::io_context> io_ = std::make_unique<boost::asio::io_context>();
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
  std::string extensions_;
};

}  // namespace brovanthe::test_support
