/*
 * Connects to the gateway over loopback, completes the WebSocket handshake in the constructor and
 * then exchanges messages with blocking calls. Sends and plain reads throw on a network error,
 * while read_until_closed() and ask_after_pings() turn a failed read into a result. Only
 * ask_after_pings() runs the client's io_context, on the caller's own thread. Beast answers pings
 * and close frames only during a read, so a client that isn't reading looks silent to the gateway.
 */
#include "remote_gateway/ws_test_client.h"

#include <poll.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <optional>

namespace brovanthe::test_support {

WsTestClient::WsTestClient(std::uint16_t port, const Headers& headers, WsCompression compression)
    : socket_(*io_) {
  socket_.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
  socket_.next_layer().set_option(boost::asio::ip::tcp::no_delay(true));
  // The decorator edits the upgrade request and deflate decides what that request offers, so both
  // must be set before handshake().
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
  // Empty when the answer has no such header, as when compression was not offered.
  extensions_ = answer[boost::beast::http::field::sec_websocket_extensions];
}

void WsTestClient::send_text(const std::string& text) {
  socket_.text(true);
  socket_.write(boost::asio::buffer(text));
}

void WsTestClient::send_binary(const std::string& bytes) {
  socket_.binary(true);
  socket_.write(boost::asio::buffer(bytes));
}

void WsTestClient::send_ping() { socket_.ping({}); }

void WsTestClient::send_pong() { socket_.pong({}); }

std::string WsTestClient::read_text() {
  boost::beast::flat_buffer buffer;
  socket_.read(buffer);
  return boost::beast::buffers_to_string(buffer.data());
}

nlohmann::json WsTestClient::read_json() { return nlohmann::json::parse(read_text()); }

nlohmann::json WsTestClient::ask(const nlohmann::json& message) {
  send_text(message.dump());
  return read_json();
}

boost::system::error_code WsTestClient::read_until_closed() {
  boost::beast::flat_buffer buffer;
  boost::system::error_code error;
  // Messages that arrive before the end are dropped, and consuming them keeps the buffer from
  // growing. There is no time limit: this blocks for as long as the gateway keeps the connection
  // open.
  while (!error) {
    socket_.read(buffer, error);
    buffer.consume(buffer.size());
  }
  return error;
}

bool WsTestClient::ended_by_gateway() {
  pollfd ended{socket_.next_layer().native_handle(), POLLRDHUP, 0};
  // A zero timeout makes poll() return at once. POLLRDHUP shows the gateway's FIN even with unread
  // data queued; POLLHUP and POLLERR are reported without being asked for.
  return ::poll(&ended, 1, 0) == 1 && (ended.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

nlohmann::json WsTestClient::ask_after_pings(const nlohmann::json& message, int pings,
                                             std::chrono::milliseconds limit) {
  int pinged = 0;
  socket_.control_callback([&pinged](boost::beast::websocket::frame_type kind, boost::beast::string_view) {
    if (kind == boost::beast::websocket::frame_type::ping) ++pinged;
  });
  boost::beast::flat_buffer buffer;
  // Unset while the read is pending, and holding a success code once a message has arrived. A
  // message that comes before enough pings therefore also ends the wait and gives null.
  std::optional<boost::system::error_code> read_error;
  // This one read serves both phases: it handles the pings now and later completes with the reply
  // to `message`.
  socket_.async_read(buffer, [&](boost::system::error_code error, std::size_t) { read_error = error; });
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A context that ran out of work in an earlier call stays stopped, and running it would return
  // at once without this.
  io_->restart();
  while (!read_error && pinged < pings && std::chrono::steady_clock::now() < deadline) {
    io_->run_one_until(deadline);
  }
  // The callback refers to the local `pinged`, so it is removed before this function returns.
  socket_.control_callback();
  if (read_error || pinged < pings) return nullptr;
  const std::string text = message.dump();
  socket_.text(true);
  socket_.async_write(boost::asio::buffer(text), [](boost::system::error_code, std::size_t) {});
  // Drives the write and the pending read together. `limit` covers only the wait for pings, not
  // this one.
  while (!read_error && io_->run_one() > 0) {
  }
  if (!read_error || *read_error) return nullptr;
  return nlohmann::json::parse(boost::beast::buffers_to_string(buffer.data()));
}

}  // namespace brovanthe::test_support
