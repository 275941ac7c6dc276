#include "remote_gateway/ws/ws_session.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <exception>
#include <string_view>
#include <utility>

#include "base/log_targets.h"
#include "base/logging.h"
#include "remote_gateway/core/failure_log.h"
#include "remote_gateway/pushers/ws_view_pusher.h"
#include "remote_gateway/ws/precompressed_frame_socket.h"
#include "remote_gateway/ws/ws_peer.h"
#include "remote_gateway/ws/ws_read_end.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using WebSocket = websocket::stream<PrecompressedFrameSocket>;
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

// How long a peer told that the gateway is going away may take to answer
// before its connection goes anyway.
constexpr auto kCloseGrace = std::chrono::seconds(2);

// A buffer grown by one large message (an image) is given back afterwards,
// so an idle connection does not keep megabytes.
constexpr std::size_t kKeptBufferBytes = 1024 * 1024;

// The reply as one text frame. False when the peer is gone, or did not take
// the frame within `peer_timeout` (the connection is then closed: a client
// that never reads must not keep its replies here). Only the reply is held
// meanwhile, and a snapshot's is shared with the other askers.
asio::awaitable<bool> send_reply(WebSocket& socket, WsReply reply, std::chrono::milliseconds peer_timeout) {
  socket.text(true);
  if (reply.deflated) socket.next_layer().mark_next_message();
  asio::steady_timer deadline(socket.get_executor(), peer_timeout);
  deadline.async_wait([&socket](boost::system::error_code error) {
    if (error) return;  // disarmed
    boost::system::error_code ignored;
    beast::get_lowest_layer(socket).close(ignored);
  });
  auto [error, ignored] = co_await socket.async_write(asio::buffer(*reply.bytes), kAwait);
  deadline.cancel();
  co_return !error;
}

// permessage-deflate for the clients that offer it. Beast only agrees on it
// and reads compressed messages: replies are compressed by the gateway itself
// (deflate_message), each on its own, so that a snapshot's compressed bytes
// are made once and shared by every peer, and a connection keeps no deflate
// state. The peers' own messages are small: a small window does for them.
websocket::permessage_deflate reply_compression() {
  websocket::permessage_deflate deflate;
  deflate.server_enable = true;
  deflate.server_max_window_bits = 12;
  deflate.client_max_window_bits = 12;
  return deflate;
}

bool agrees_on_deflate(const websocket::response_type& answer) {
  return answer[beast::http::field::sec_websocket_extensions].starts_with("permessage-deflate");
}

// Shared with shutdown's stop request, which may come at any time, and with
// the pusher of watched views.
struct WsConnection {
  explicit WsConnection(asio::ip::tcp::socket tcp_socket)
      : socket(std::move(tcp_socket)),
        close_grace(socket.get_executor()),
        write_free(socket.get_executor(), asio::steady_timer::time_point::max()),
        pusher_ended(socket.get_executor(), asio::steady_timer::time_point::max()) {}
  WebSocket socket;
  asio::steady_timer close_grace;
  // One write at a time: replies and pushed views take turns. Cancelled when
  // a turn ends, which wakes whoever waits for the next.
  bool writing = false;
  asio::steady_timer write_free;
  std::shared_ptr<WsViewPusher> pusher;
  // Cancelled once the pusher's loop has ended.
  bool pushing = false;
  asio::steady_timer pusher_ended;
  WsPeerCompression compression = WsPeerCompression::none;
  bool reading = false;
  bool stopping = false;
  bool going_away = false;
};

asio::awaitable<void> take_write_turn(WsConnection& connection) {
  while (connection.writing) co_await connection.write_free.async_wait(kAwait);
  connection.writing = true;
}

void end_write_turn(WsConnection& connection) {
  connection.writing = false;
  connection.write_free.cancel();
}

// One frame, in its turn.
asio::awaitable<bool> send_in_turn(WsConnection& connection, WsReply reply,
                                   std::chrono::milliseconds peer_timeout) {
  co_await take_write_turn(connection);
  const bool sent = co_await send_reply(connection.socket, std::move(reply), peer_timeout);
  end_write_turn(connection);
  co_return sent;
}

// Sends the close frame "going away" (alongside a pending read, which then
// ends with the peer's answer) and drops the connection if none comes in time.
void go_away(const std::shared_ptr<WsConnection>& connection) {
  if (connection->going_away) return;
  connection->going_away = true;
  if (connection->pusher) connection->pusher->stop();
  connection->close_grace.expires_after(kCloseGrace);
  connection->close_grace.async_wait([connection](boost::system::error_code error) {
    if (error) return;  // the session ended first
    boost::system::error_code ignored;
    beast::get_lowest_layer(connection->socket).close(ignored);
  });
  // After a push under way: a close frame is a write too.
  asio::co_spawn(
      connection->socket.get_executor(),
      [connection]() -> asio::awaitable<void> {
        co_await take_write_turn(*connection);
        co_await connection->socket.async_close(websocket::close_code::going_away, kAwait);
        end_write_turn(*connection);
      },
      asio::detached);
}

// Only a fault of ours is an error: a peer leaves in many ordinary ways, and
// every end during shutdown is expected.
void log_read_end(const boost::system::error_code& error, bool stopping) {
  const auto log = logger_for(log_targets::kRemoteGateway);
  switch (stopping ? WsReadEnd::peer_left : ws_read_end(error)) {
    case WsReadEnd::peer_left:
      log->debug("websocket session ended: {}", error.message());
      return;
    case WsReadEnd::peer_fault:
      log->warn("websocket peer broke the protocol: {}", error.message());
      return;
    case WsReadEnd::gateway_fault:
      log->error("websocket receive error: {}", error.message());
      return;
  }
}

}  // namespace

// A false alarm of GCC 12: it sees the coroutine frame's operator new inlined down to aligned_alloc
// and calls the frame's own operator delete a mismatch, though that one frees the memory with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
asio::awaitable<void> ws_session(asio::ip::tcp::socket tcp_socket,
                                 beast::http::request<beast::http::empty_body> upgrade,
                                 std::vector<HttpHeader> headers, GatewayState state,
                                 const WsSessionContext& context,
                                 const std::function<void(std::function<void()>)>& stop_with) {
  const auto connection = std::make_shared<WsConnection>(std::move(tcp_socket));
  WebSocket& socket = connection->socket;
  // Pings find peers that are gone; a live page answers them by itself.
  const auto& limits = context.limits;
  socket.set_option(
      websocket::stream_base::timeout{limits.peer_timeout, limits.websocket_idle_timeout, true});
  // Called with the answer as Beast made it, the agreed extensions included.
  socket.set_option(websocket::stream_base::decorator(
      [headers = std::move(headers),
       &compression = connection->compression](websocket::response_type& answer) {
        for (const auto& header : headers) answer.set(header.name, header.value);
        if (agrees_on_deflate(answer)) compression = WsPeerCompression::deflate;
      }));
  socket.read_message_max(kMaxWsMessageBytes);
  socket.set_option(reply_compression());
  socket.compress(false);
  // One frame per reply, whose header alone is marked when compressed.
  socket.auto_fragment(false);
  if (auto [error] = co_await socket.async_accept(upgrade, kAwait); error) co_return;

  stop_with([connection] {
    asio::post(connection->socket.get_executor(), [connection] {
      if (connection->stopping) return;
      connection->stopping = true;
      // Busy in a handler: the loop says goodbye once the reply is sent.
      if (connection->reading) go_away(connection);
    });
  });
  struct GraceEnds {
    WsConnection& connection;
    ~GraceEnds() { connection.close_grace.cancel(); }
  } grace_ends{*connection};

  connection->pusher =
      std::make_shared<WsViewPusher>(socket.get_executor(), state.workspace->registry(),
                                     connection->compression, context.blocking_pool, context.render_turns);
  struct PusherStops {
    WsViewPusher& pusher;
    ~PusherStops() { pusher.stop(); }
  } pusher_stops{*connection->pusher};
  const WsPeer peer(state, connection->compression, context.blocking_pool, context.stopping,
                    *connection->pusher);
  if (!co_await send_reply(socket, peer.greeting(), limits.peer_timeout)) co_return;
  connection->pushing = true;
  asio::co_spawn(socket.get_executor(),
                 connection->pusher->run([connection, peer_timeout = limits.peer_timeout](
                                             WsReply frame) -> asio::awaitable<bool> {
                   co_return co_await send_in_turn(*connection, std::move(frame), peer_timeout);
                 }),
                 // A page whose pushes stopped would show a stale screen: it reconnects
                 // and watches again.
                 [connection](std::exception_ptr failure) {
                   connection->pushing = false;
                   connection->pusher_ended.cancel();
                   if (!failure) return;
                   log_failure("pushing views", failure);
                   go_away(connection);
                 });
  beast::flat_buffer buffer;
  while (true) {
    if (connection->stopping) go_away(connection);
    connection->reading = true;
    auto [error, size] = co_await socket.async_read(buffer, kAwait);
    connection->reading = false;
    if (error) {
      log_read_end(error, connection->stopping);
      break;
    }
    // Binary messages are not part of the protocol; pings are answered by the stream itself.
    if (socket.got_text()) {
      const std::string_view text(static_cast<const char*>(buffer.data().data()), size);
      auto reply = co_await peer.answer(text);
      if (!co_await send_in_turn(*connection, std::move(reply), limits.peer_timeout)) break;
    }
    buffer.consume(buffer.size());
    if (buffer.capacity() > kKeptBufferBytes) buffer.shrink_to_fit();
  }
  // The connection ends once its pusher has: a render under way for it is kept by the sessions'
  // caches as it ends, and the caller lets go of what the client leaves only after that. The
  // socket closed first ends a push under way at once.
  connection->pusher->stop();
  boost::system::error_code ignored;
  beast::get_lowest_layer(socket).close(ignored);
  while (connection->pushing) co_await connection->pusher_ended.async_wait(kAwait);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace brovanthe
