#include "remote_gateway/http_connection.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <tuple>
#include <utility>

#include "remote_gateway/http/body_refusal.h"
#include "remote_gateway/http/ws_upgrade.h"
#include "remote_gateway/ws/ws_session.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using HeadParser = http::request_parser<http::empty_body>;
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

// Shared with the tracker's stop request, which may outlive the coroutine.
struct ConnectionState {
  ConnectionState(tcp::socket s, std::chrono::milliseconds timeout)
      : socket(std::move(s)), peer_timeout(timeout), peer_deadline(socket.get_executor()) {}
  tcp::socket socket;
  // Handlers have no such limit: a desktop operation may take its time.
  std::chrono::milliseconds peer_timeout;
  asio::steady_timer peer_deadline;
  // Waiting for the peer's bytes (the next request's head, or a body): shutdown
  // closes such a connection instead of waiting for a peer that may never send.
  bool waiting_on_peer = true;
  // Waiting for a request head: a full gateway may close it to make room.
  bool waiting_for_request = true;
  // The last answer left some of the peer's bytes unread.
  bool unread_input = false;
  bool stopping = false;
};

// Closes the socket when the peer keeps the awaited read or write waiting past
// its peer timeout (or `limit`); disarmed when the scope ends.
class PeerWait {
 public:
  explicit PeerWait(ConnectionState& connection) : PeerWait(connection, connection.peer_timeout) {}
  PeerWait(ConnectionState& connection, std::chrono::milliseconds limit) : connection_(connection) {
    connection_.peer_deadline.expires_after(limit);
    connection_.peer_deadline.async_wait([&socket = connection_.socket](boost::system::error_code error) {
      if (error) return;  // disarmed (or the connection is gone)
      boost::system::error_code ignored;
      socket.close(ignored);
    });
  }
  ~PeerWait() { connection_.peer_deadline.cancel(); }
  PeerWait(const PeerWait&) = delete;
  PeerWait& operator=(const PeerWait&) = delete;

 private:
  ConnectionState& connection_;
};

class TrackerMembership {
 public:
  TrackerMembership(ConnectionTracker& tracker, const std::shared_ptr<ConnectionState>& state)
      : tracker_(tracker),
        id_(tracker.add(
            [state] {
              asio::post(state->socket.get_executor(), [state] {
                state->stopping = true;
                if (state->waiting_on_peer) {
                  boost::system::error_code ignored;
                  state->socket.close(ignored);
                }
              });
            },
            [state] {
              asio::post(state->socket.get_executor(), [state] {
                if (state->waiting_for_request) {
                  boost::system::error_code ignored;
                  state->socket.close(ignored);
                }
              });
            })) {}
  ~TrackerMembership() { tracker_.remove(id_); }
  TrackerMembership(const TrackerMembership&) = delete;
  TrackerMembership& operator=(const TrackerMembership&) = delete;

  void replace_stop(std::function<void()> stop) { tracker_.replace_stop(id_, std::move(stop)); }
  void waiting_for_request(bool waiting) { tracker_.waiting_for_request(id_, waiting); }

 private:
  ConnectionTracker& tracker_;
  ConnectionTracker::Id id_;
};

// What follows an answered request.
enum class NextStep { serve, close, websocket };

GatewayRequest to_gateway_request(const http::request<http::empty_body>& head) {
  GatewayRequest request;
  request.method = std::string(head.method_string());
  const std::string_view target = head.target();
  request.path = std::string(target.substr(0, target.find('?')));
  for (const auto& field : head) {
    request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
  }
  return request;
}

// Reads the rest of the body in fixed chunks, keeping at most the JSON limit
// in `sink` (when given). Gives the number of bytes received, or nullopt when
// the connection failed.
asio::awaitable<std::optional<std::size_t>> receive_body(tcp::socket& socket,
                                                         boost::beast::flat_buffer& buffer,
                                                         HeadParser& head_parser, std::string* sink) {
  http::request_parser<http::buffer_body> parser(std::move(head_parser));
  std::size_t received = 0;
  char chunk[16 * 1024];
  while (!parser.is_done()) {
    parser.get().body().data = chunk;
    parser.get().body().size = sizeof chunk;
    auto [error, ignored] = co_await http::async_read(socket, buffer, parser, kAwait);
    if (error && error != http::error::need_buffer) co_return std::nullopt;
    const std::size_t got = sizeof chunk - parser.get().body().size;
    received += got;
    if (sink && received <= kMaxJsonBodyBytes) sink->append(chunk, got);
  }
  co_return received;
}

// receive_body while shutdown has not begun; once it has, the body is not waited for.
asio::awaitable<std::optional<std::size_t>> receive_body_unless_stopping(ConnectionState& connection,
                                                                         boost::beast::flat_buffer& buffer,
                                                                         HeadParser& head_parser,
                                                                         std::string* sink) {
  if (connection.stopping) co_return std::nullopt;
  connection.waiting_on_peer = true;
  PeerWait wait(connection);
  const auto received = co_await receive_body(connection.socket, buffer, head_parser, sink);
  connection.waiting_on_peer = false;
  co_return received;
}

asio::awaitable<bool> send_continue(ConnectionState& connection, unsigned version) {
  http::response<http::empty_body> interim(http::status::continue_, version);
  PeerWait wait(connection);
  auto [error, ignored] = co_await http::async_write(connection.socket, interim, kAwait);
  co_return !error;
}

asio::awaitable<bool> send_response(ConnectionState& connection, const GatewayRequest& request,
                                    GatewayResponse response, unsigned version, bool keep_alive) {
  http::response<http::string_body> message;
  message.version(version);
  message.result(response.status);
  if (!response.content_type.empty()) message.set(http::field::content_type, response.content_type);
  for (auto& header : response.headers) message.insert(header.name, header.value);
  message.body() = std::move(response.body);
  message.keep_alive(keep_alive);
  message.prepare_payload();
  // HEAD keeps the Content-Length of the full answer but sends no body.
  if (request.method == "HEAD") message.body().clear();
  PeerWait wait(connection);
  auto [error, ignored] = co_await http::async_write(connection.socket, message, kAwait);
  co_return !error;
}

// How long a connection closed with the peer's bytes unread keeps reading
// (and dropping) them: closing on unread bytes resets the connection, and the
// peer, still sending, would lose the answer with it.
constexpr auto kLingerTime = std::chrono::seconds(2);

asio::awaitable<void> close_connection(ConnectionState& connection) {
  boost::system::error_code ignored;
  connection.socket.shutdown(tcp::socket::shutdown_send, ignored);
  if (connection.unread_input && !connection.stopping) {
    connection.waiting_on_peer = true;
    PeerWait wait(connection, kLingerTime);
    char dropped[16 * 1024];
    while (true) {
      auto [error, count] = co_await connection.socket.async_read_some(asio::buffer(dropped), kAwait);
      if (error) break;
    }
  }
  connection.socket.close(ignored);
}

// A head over the limit is refused in words rather than by a silent close.
asio::awaitable<void> send_head_too_large(ConnectionState& connection) {
  http::response<http::string_body> refusal(http::status::request_header_fields_too_large, 11);
  refusal.set(http::field::content_type, kPlainTextContentType);
  refusal.body() = "Request header fields are too large";
  refusal.keep_alive(false);
  refusal.prepare_payload();
  PeerWait wait(connection);
  co_await http::async_write(connection.socket, refusal, kAwait);
}

// The route's answer from a blocking worker, or, for a request joined to one of its key under way,
// that one's answer, awaited without a worker.
asio::awaitable<GatewayResponse> answer_on_blocking_pool(const ConnectionContext& context, const Route& route,
                                                         const GatewayRequest& request,
                                                         std::size_t body_length) {
  const RequestPipeline& pipeline = context.pipeline;
  auto answer = [&] {
    // Work still queued when shutdown begins may sit behind a stalled outside service:
    // answered at once, it cannot hold up the program's end.
    if (context.stopping.raised()) return RequestPipeline::shutdown_refusal();
    return pipeline.answer(route, request, body_length);
  };
  // The pool is joined before the runtime goes away: the references above outlive the run.
  std::string key = pipeline.join_key(route, request, body_length);
  if (!key.empty()) co_return co_await context.joined.answer(std::move(key), context.blocking_pool, answer);
  co_return co_await asio::co_spawn(
      context.blocking_pool, [&]() -> asio::awaitable<GatewayResponse> { co_return answer(); },
      asio::use_awaitable);
}

// Answers one request whose head has been read. A 101 from the handler is
// not sent: its headers are kept in `upgrade_headers` for the WebSocket
// handshake, which sends its own 101.
asio::awaitable<NextStep> answer_request(ConnectionState& connection, boost::beast::flat_buffer& buffer,
                                         HeadParser& head_parser, const ConnectionContext& context,
                                         std::vector<HttpHeader>& upgrade_headers) {
  const auto& head = head_parser.get();
  const unsigned version = head.version();
  bool keep_alive = head.keep_alive();
  const bool has_body = head_parser.chunked() || head_parser.content_length().value_or(0) > 0;
  const bool expects_continue =
      version >= 11 && boost::beast::iequals(head[http::field::expect], "100-continue");
  GatewayRequest request = to_gateway_request(head);

  const RequestPipeline& pipeline = context.pipeline;
  auto admission = pipeline.admit(request);
  GatewayResponse response;
  if (admission.answer) {
    response = std::move(*admission.answer);
    const bool long_body = head_parser.content_length().value_or(0) > kMaxJsonBodyBytes;
    if (has_body && (expects_continue || long_body)) {
      // The client has not sent the body and must not, or it is too long to
      // be worth reading: end after answering.
      keep_alive = false;
      connection.unread_input = true;
    } else if (has_body && !co_await receive_body_unless_stopping(connection, buffer, head_parser, nullptr)) {
      co_return NextStep::close;
    }
  } else {
    const Route& route = *admission.route;
    std::size_t body_length = 0;
    if (has_body) {
      if (expects_continue && !co_await send_continue(connection, version)) co_return NextStep::close;
      std::string* sink = route.body == RequestBody::json ? &request.body : nullptr;
      const auto received = co_await receive_body_unless_stopping(connection, buffer, head_parser, sink);
      if (!received) co_return NextStep::close;
      body_length = *received;
    }
    if (!pipeline.runs_on_io_thread(route)) {
      response =
          pipeline.finish(request, co_await answer_on_blocking_pool(context, route, request, body_length));
    } else {
      response = pipeline.run(route, request, body_length);
    }
  }
  if (response.status == 101) {
    if (version >= 11) {
      upgrade_headers = std::move(response.headers);
      co_return NextStep::websocket;
    }
    auto refusal = ws_not_upgradable();
    refusal.headers = std::move(response.headers);
    response = std::move(refusal);
  }
  keep_alive = keep_alive && !connection.stopping;
  if (!co_await send_response(connection, request, std::move(response), version, keep_alive)) {
    co_return NextStep::close;
  }
  co_return keep_alive && !connection.stopping ? NextStep::serve : NextStep::close;
}

asio::awaitable<void> serve_connection(std::shared_ptr<ConnectionState> connection,
                                       std::unique_ptr<TrackerMembership> membership_in,
                                       ConnectionContext context) {
  struct Counted {
    std::atomic<std::size_t>& open;
    ~Counted() { --open; }
  } counted{context.open_connections};
  TrackerMembership& membership = *membership_in;
  boost::beast::flat_buffer buffer;
  while (!connection->stopping) {
    connection->waiting_on_peer = true;
    connection->waiting_for_request = true;
    membership.waiting_for_request(true);
    HeadParser head_parser;
    head_parser.header_limit(16 * 1024);
    head_parser.body_limit(boost::none);  // each route sets its own limit
    boost::system::error_code error;
    {
      PeerWait wait(*connection);
      std::tie(error, std::ignore) =
          co_await http::async_read_header(connection->socket, buffer, head_parser, kAwait);
    }
    connection->waiting_on_peer = false;
    connection->waiting_for_request = false;
    membership.waiting_for_request(false);
    if (error == http::error::header_limit) {
      connection->unread_input = true;
      co_await send_head_too_large(*connection);
      break;
    }
    // The peer left, shutdown closed the idle socket, or the head was malformed.
    if (error) break;
    std::vector<HttpHeader> upgrade_headers;
    const auto next = co_await answer_request(*connection, buffer, head_parser, context, upgrade_headers);
    if (next == NextStep::websocket) {
      const WsSessionContext session_context{context.limits, context.blocking_pool, context.render_turns,
                                             context.stopping};
      co_await ws_session(
          std::move(connection->socket), head_parser.release(), std::move(upgrade_headers),
          context.pipeline.state(), session_context,
          [&membership](std::function<void()> stop) { membership.replace_stop(std::move(stop)); });
      if (!context.stopping.raised()) {
        context.freed_memory.after_websocket_end(co_await asio::this_coro::executor, context.blocking_pool);
      }
      co_return;
    }
    if (next == NextStep::close) break;
  }
  co_await close_connection(*connection);
}

}  // namespace

// Not a coroutine itself: the connection joins the tracker now, in the order of acceptance, not
// when its coroutine first runs on its own thread.
asio::awaitable<void> serve_http_connection(tcp::socket socket, ConnectionContext context) {
  auto connection = std::make_shared<ConnectionState>(std::move(socket), context.limits.peer_timeout);
  auto membership = std::make_unique<TrackerMembership>(context.tracker, connection);
  return serve_connection(std::move(connection), std::move(membership), context);
}

}  // namespace brovanthe
