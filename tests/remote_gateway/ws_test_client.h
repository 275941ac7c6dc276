#pragma once

#include <poll.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "remote_gateway/gateway_fixture.h"

namespace brovanthe::test_support {

// Whether a client offers permessage-deflate, as browsers do.
enum class WsCompression { offered, not_offered };

// A WebSocket client of the gateway's /ws over loopback, one call at a time.
class WsTestClient {
 public:
  explicit WsTestClient(std::uint16_t port, const Headers& headers = {},
                        WsCompression compression = WsCompression::offered)
      : socket_(*io_) {
    socket_.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
    socket_.next_layer().set_option(boost::asio::ip::tcp::no_delay(true));
    socket_.set_option(boost::beast::websocket::stream_base::decorator(
        [headers](boost::beast::websocket::request_type& request) {
          for (const auto& [name, value] : headers) request.set(name, value);
        }));
    socket_.read_message_max(0);  // the tests read whatever the gateway sends
    boost::beast::websocket::permessage_deflate deflate;
    deflate.client_enable = compression == WsCompression::offered;
    socket_.set_option(deflate);
    boost::beast::websocket::response_type answer;
    socket_.handshake(answer, "127.0.0.1:" + std::to_string(port), "/ws");
    extensions_ = answer[boost::beast::http::field::sec_websocket_extensions];
  }

  // The extensions the gateway's 101 answer agreed to.
  const std::string& extensions() const { return extensions_; }

  void send_text(const std::string& text) {
    socket_.text(true);
    socket_.write(boost::asio::buffer(text));
  }
  void send_binary(const std::string& bytes) {
    socket_.binary(true);
    socket_.write(boost::asio::buffer(bytes));
  }
  void send_ping() { socket_.ping({}); }
  void send_pong() { socket_.pong({}); }

  std::string read_text() {
    boost::beast::flat_buffer buffer;
    socket_.read(buffer);
    return boost::beast::buffers_to_string(buffer.data());
  }
  nlohmann::json read_json() { return nlohmann::json::parse(read_text()); }
  // Sends one message and reads its reply.
  nlohmann::json ask(const nlohmann::json& message) {
    send_text(message.dump());
    return read_json();
  }

  // Reads until the connection fails; gives that failure.
  boost::system::error_code read_until_closed() {
    boost::beast::flat_buffer buffer;
    boost::system::error_code error;
    while (!error) {
      socket_.read(buffer, error);
      buffer.consume(buffer.size());
    }
    return error;
  }

  // Whether the gateway has ended the connection (FIN or reset), seen without reading: a
  // client that reads nothing answers no ping.
  bool ended_by_gateway() {
    pollfd ended{socket_.next_layer().native_handle(), POLLRDHUP, 0};
    return ::poll(&ended, 1, 0) == 1 && (ended.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }

  // Keeps a read pending (so pings are answered, as a page does) until the gateway has sent `pings`
  // pings, then asks `message`. Null when the connection ended meanwhile or the pings did not come
  // within `limit`.
  nlohmann::json ask_after_pings(const nlohmann::json& message, int pings, std::chrono::milliseconds limit) {
    int pinged = 0;
    socket_.control_callback([&pinged](boost::beast::websocket::frame_type kind, boost::beast::string_view) {
      if (kind == boost::beast::websocket::frame_type::ping) ++pinged;
    });
    boost::beast::flat_buffer buffer;
    std::optional<boost::system::error_code> read_error;
    socket_.async_read(buffer, [&](boost::system::error_code error, std::size_t) { read_error = error; });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    io_->restart();
    while (!read_error && pinged < pings && std::chrono::steady_clock::now() < deadline) {
      io_->run_one_until(deadline);
    }
    socket_.control_callback();
    if (read_error || pinged < pings) return nullptr;
    const std::string text = message.dump();
    socket_.text(true);
    socket_.async_write(boost::asio::buffer(text), [](boost::system::error_code, std::size_t) {});
    while (!read_error && io_->run_one() > 0) {
    }
    if (!read_error || *read_error) return nullptr;
    return nlohmann::json::parse(boost::beast::buffers_to_string(buffer.data()));
  }

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket>& stream() { return socket_; }

 private:
  // Behind a pointer so that a client can be moved.
  std::unique_ptr<boost::asio::io_context> io_ = std::make_unique<boost::asio::io_context>();
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
  std::string extensions_;
};

}  // namespace brovanthe::test_support
