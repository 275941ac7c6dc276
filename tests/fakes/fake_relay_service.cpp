/*
 * Serves HTTP and WebSocket clients on loopback from one I/O thread and records what they send.
 * Impl accepts connections; each Connection reads and answers requests in turn until one asks for
 * an upgrade, when its TCP socket moves into a Socket. Handlers update the shared counters and
 * lists under Impl's mutex and signal its condition variable, on which the wait methods sleep.
 * Pushes and closes are posted to the I/O thread and act on the newest open socket, so a test
 * waits for a socket before it pushes.
 */
#include "fakes/fake_relay_service.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace brovanthe::test_support {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

struct ScriptedReply {
  int status = 200;
  std::string body;
};

template <typename Message>
FakeRelayService::Request record(const Message& message) {
  FakeRelayService::Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  // A header sent twice keeps its last value, and the names keep the case in which the client sent
  // them.
  for (const auto& field : message)
    request.headers[std::string(field.name_string())] = std::string(field.value());
  request.body = message.body();
  return request;
}

// Without a '?' find gives npos and substr returns the whole target; "/a?b=1" gives "/a".
std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

}  // namespace

// Handlers own their Connection or Socket through a shared pointer, while those refer to Impl by
// plain reference. That reference holds because the I/O thread's own function keeps Impl alive for
// as long as it runs handlers.
struct FakeRelayService::Impl : std::enable_shared_from_this<FakeRelayService::Impl> {
  // One WebSocket the client opened.
  struct Socket : std::enable_shared_from_this<Socket> {
    Socket(tcp::socket tcp, Impl& owner) : ws(std::move(tcp)), owner(owner) {}
    websocket::stream<tcp::socket> ws;
    Impl& owner;
    beast::flat_buffer buffer;
    std::deque<std::pair<bool, std::string>> outgoing;  // (binary, bytes)
    bool writing = false;

    void read_next() {
      // The handler's shared pointer keeps the socket alive while a read is pending.
      ws.async_read(buffer, [self = shared_from_this()](const error_code& error, std::size_t) {
        if (error) {
          // Only a WebSocket close counts here; a TCP connection that just breaks off ends the
          // read with another error.
          if (error == websocket::error::closed) {
            std::lock_guard lock(self->owner.mutex);
            ++self->owner.close_frames;
            self->owner.changed.notify_all();
          }
          return;
        }
        // Binary messages are read and discarded without being counted.
        if (self->ws.got_text()) {
          std::lock_guard lock(self->owner.mutex);
          ++self->owner.frame_total;
          if (self->owner.keeping_frames)
            self->owner.frames.push_back(beast::buffers_to_string(self->buffer.data()));
          self->owner.changed.notify_all();
        }
        // Without this the next message would be appended to the bytes of this one.
        self->buffer.consume(self->buffer.size());
        self->read_next();
      });
    }
    // Runs on the I/O thread. A stream allows one asynchronous write at a time, so frames queue
    // here and the completion of one write starts the next.
    void send(bool binary, std::string bytes) {
      outgoing.emplace_back(binary, std::move(bytes));
      if (!writing) write_next();
    }
    void write_next() {
      if (outgoing.empty()) {
        writing = false;
        return;
      }
      writing = true;
      ws.binary(outgoing.front().first);
      // The write reads straight from the front string. Appending to a deque leaves references to
      // its elements valid, so the string stays put until the handler pops it.
      ws.async_write(asio::buffer(outgoing.front().second),
                     [self = shared_from_this()](const error_code& error, std::size_t) {
                       self->outgoing.pop_front();
                       if (error) {
                         // After a failed write the frames still queued are dropped and do not
                         // count as pushed.
                         self->outgoing.clear();
                         self->writing = false;
                         return;
                       }
                       {
                         std::lock_guard lock(self->owner.mutex);
                         ++self->owner.pushed_total;
                         self->owner.changed.notify_all();
                       }
                       self->write_next();
                     });
    }
  };

  // One HTTP connection, until it upgrades or ends.
  struct Connection : std::enable_shared_from_this<Connection> {
    Connection(tcp::socket socket, Impl& owner) : socket(std::move(socket)), owner(owner) {}
    tcp::socket socket;
    Impl& owner;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response;

    void read_next() {
      // Starts from an empty message, so that nothing of the previous request on a kept connection
      // carries over.
      request = {};
      http::async_read(socket, buffer, request,
                       [self = shared_from_this()](const error_code& error, std::size_t) {
                         // On an error, which includes the client hanging up, nothing new is
                         // started: the last reference goes and the socket closes with it.
                         if (!error) self->handle();
                       });
    }
    void handle() {
      // Upgrades branch off before answer(), so they are listed among the handshakes and not among
      // the requests.
      if (websocket::is_upgrade(request)) return upgrade();
      response = owner.answer(request);
      http::async_write(socket, response, [self = shared_from_this()](const error_code& error, std::size_t) {
        if (!error) self->read_next();
      });
    }
    void upgrade() {
      bool stall = false;
      {
        std::lock_guard lock(owner.mutex);
        owner.handshakes.push_back(record(request));
        stall = owner.stalled;
        owner.changed.notify_all();
      }
      if (stall) {
        // No operation is pending on a stalled connection, so this reference alone keeps its TCP
        // socket open until shut_down().
        owner.stalled_connections.push_back(shared_from_this());
        return;
      }
      auto opened = std::make_shared<Socket>(std::move(socket), owner);
      owner.sockets.push_back(opened);
      opened->ws.async_accept(request, [opened](const error_code& error) {
        if (error) return;
        bool close_at_once = false;
        {
          std::lock_guard lock(opened->owner.mutex);
          opened->owner.current = opened;
          ++opened->owner.socket_total;
          // The flag is copied under the lock and acted on after it is released.
          close_at_once = opened->owner.closing_on_open;
          opened->owner.changed.notify_all();
        }
        opened->read_next();
        if (close_at_once)
          opened->ws.async_close(websocket::close_code::normal, [opened](const error_code&) {});
      });
    }
  };

  asio::io_context io;
  // Port 0 lets the system choose. The acceptor is bound and listening once constructed, so port()
  // is right before the I/O thread starts.
  tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
  std::thread thread;

  // Guards the fields from replies to current, which the test's thread and the I/O thread share.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, ScriptedReply> replies;
  std::vector<Request> requests;
  std::vector<Request> handshakes;
  std::vector<std::string> frames;
  std::size_t frame_total = 0;
  std::size_t pushed_total = 0;
  bool keeping_frames = true;
  std::size_t close_frames = 0;
  std::size_t socket_total = 0;
  bool stalled = false;
  bool closing_on_open = false;
  // Stays set after its socket has closed, until another one opens or the server shuts down.
  std::shared_ptr<Socket> current;
  // I/O thread only.
  std::vector<std::shared_ptr<Connection>> stalled_connections;
  // Weak, so that being listed does not keep a finished connection open; shut_down() skips those
  // already gone.
  std::vector<std::weak_ptr<Connection>> connections;
  std::vector<std::weak_ptr<Socket>> sockets;

  std::uint16_t port() const { return acceptor.local_endpoint().port(); }

  // Each accepted connection starts the next accept; closing the acceptor fails the pending one
  // and ends the chain.
  void accept_next() {
    acceptor.async_accept([self = shared_from_this()](const error_code& error, tcp::socket socket) {
      if (error) return;
      auto connection = std::make_shared<Connection>(std::move(socket), *self);
      self->connections.push_back(connection);
      connection->read_next();
      self->accept_next();
    });
  }

  // The request is recorded before the reply is sent, so wait_for_requests() can return before the
  // client has its answer. A scripted reply wins over the default token, and any other path gets
  // 404.
  http::response<http::string_body> answer(const http::request<http::string_body>& request) {
    const Request recorded = record(request);
    const std::string path = path_of(recorded.target);
    ScriptedReply reply{404, ""};
    {
      std::lock_guard lock(mutex);
      requests.push_back(recorded);
      changed.notify_all();
      if (auto found = replies.find(path); found != replies.end()) {
        reply = found->second;
      } else if (path == "/api/relay/token") {
        // Called with the mutex held, so default_token() and what it calls must not lock it.
        reply = {200, default_token()};
      }
    }
    http::response<http::string_body> response{static_cast<http::status>(reply.status), request.version()};
    response.set(http::field::content_type, "application/json");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(reply.body);
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    response.prepare_payload();
    return response;
  }

  std::string ws_url() const { return "ws://127.0.0.1:" + std::to_string(port()) + "/ws/host?ticket=t-1"; }

  std::string default_token() const {
    return nlohmann::json{{"code", 0},
                          {"data",
                           {{"token", "relay-token"},
                            {"member_id", "m-1"},
                            {"device_id", "d-1"},
                            {"device_type", "host"},
                            {"qualified_device_id", "host:d-1"},
                            {"ws_url", ws_url()}}}}
        .dump();
  }

  // The socket is looked up when the action runs, not when it is posted, and without one the
  // action is dropped silently. The lock is released before the action runs.
  void on_current(std::function<void(Socket&)> action) {
    asio::post(io, [self = shared_from_this(), action = std::move(action)] {
      std::shared_ptr<Socket> socket;
      {
        std::lock_guard lock(self->mutex);
        socket = self->current;
      }
      if (socket) action(*socket);
    });
  }

  // Ends every operation, so that the I/O thread runs out of work and every handler lets go.
  void shut_down() {
    error_code ignored;
    // Closing cancels the pending operations. Their handlers then run with an error and start
    // nothing new, which leaves io.run() without work.
    acceptor.close(ignored);
    for (const auto& connection : connections) {
      if (auto open = connection.lock()) open->socket.close(ignored);
    }
    for (const auto& socket : sockets) {
      if (auto open = socket.lock()) beast::get_lowest_layer(open->ws).close(ignored);
    }
    stalled_connections.clear();
    std::lock_guard lock(mutex);
    current.reset();
  }

  // The predicate runs with the mutex held, so it reads the fields directly and must not call a
  // method that locks. Returns false if it still fails at the limit.
  template <typename Predicate>
  bool wait(std::chrono::milliseconds limit, Predicate predicate) const {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, predicate);
  }
};

// The first accept must be pending before the thread starts, since io.run() returns at once when
// it has no work. It cannot start in Impl's constructor, because shared_from_this() needs an
// owning pointer first.
FakeRelayService::FakeRelayService() : impl_(std::make_shared<Impl>()) {
  impl_->accept_next();
  impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

// The shutdown is posted because the sockets belong to the I/O thread; the join then waits until
// its last handler has run.
FakeRelayService::~FakeRelayService() {
  asio::post(impl_->io, [impl = impl_.get()] { impl->shut_down(); });
  impl_->thread.join();
}

std::uint16_t FakeRelayService::port() const { return impl_->port(); }
std::string FakeRelayService::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
std::string FakeRelayService::ws_url() const { return impl_->ws_url(); }

void FakeRelayService::reply(const std::string& path, int status, std::string body) {
  std::lock_guard lock(impl_->mutex);
  impl_->replies[path] = {status, std::move(body)};
}

std::vector<FakeRelayService::Request> FakeRelayService::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<FakeRelayService::Request> FakeRelayService::requests_for(const std::string& path) const {
  std::vector<Request> found;
  // requests() returns a copy made under the lock, so its elements can be moved out.
  for (auto& request : requests()) {
    if (path_of(request.target) == path) found.push_back(std::move(request));
  }
  return found;
}

std::vector<FakeRelayService::Request> FakeRelayService::socket_handshakes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->handshakes;
}

std::size_t FakeRelayService::socket_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->socket_total;
}

void FakeRelayService::stall_handshakes() {
  std::lock_guard lock(impl_->mutex);
  impl_->stalled = true;
}

void FakeRelayService::close_sockets_on_open() {
  std::lock_guard lock(impl_->mutex);
  impl_->closing_on_open = true;
}

void FakeRelayService::push_text(std::string text) {
  impl_->on_current(
      [text = std::move(text)](Impl::Socket& socket) mutable { socket.send(false, std::move(text)); });
}

void FakeRelayService::push_binary(std::string bytes) {
  impl_->on_current(
      [bytes = std::move(bytes)](Impl::Socket& socket) mutable { socket.send(true, std::move(bytes)); });
}

void FakeRelayService::push_ping() {
  // Pings bypass the queue of outgoing frames and do not count for wait_for_pushed().
  impl_->on_current([](Impl::Socket& socket) { socket.ws.async_ping({}, [](const error_code&) {}); });
}

void FakeRelayService::close_socket() {
  impl_->on_current([](Impl::Socket& socket) {
    socket.ws.async_close(websocket::close_code::normal, [](const error_code&) {});
  });
}

void FakeRelayService::drop_socket() {
  impl_->on_current([](Impl::Socket& socket) {
    error_code ignored;
    beast::get_lowest_layer(socket.ws).shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(socket.ws).close(ignored);
  });
}

std::vector<std::string> FakeRelayService::received_frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->frames;
}

std::vector<std::string> FakeRelayService::received_frames(std::size_t from) const {
  std::lock_guard lock(impl_->mutex);
  // With five frames kept, a `from` of 3 gives the last two and 5 or more gives none.
  if (from >= impl_->frames.size()) return {};
  return {impl_->frames.begin() + static_cast<std::ptrdiff_t>(from), impl_->frames.end()};
}

// The running total is left alone, so wait_for_frames() and frames_received_count() still work
// afterwards.
void FakeRelayService::drop_received_frames() {
  std::lock_guard lock(impl_->mutex);
  impl_->keeping_frames = false;
  impl_->frames.clear();
}

std::size_t FakeRelayService::frames_received_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->frame_total;
}

std::size_t FakeRelayService::close_frames_received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->close_frames;
}

// The count is a total since the server started, not since this call; the same holds for the other
// waits.
bool FakeRelayService::wait_for_sockets(std::size_t count, std::chrono::milliseconds limit) const {
  return impl_->wait(limit, [&] { return impl_->socket_total >= count; });
}

bool FakeRelayService::wait_for_frames(std::size_t count, std::chrono::milliseconds limit) const {
  return impl_->wait(limit, [&] { return impl_->frame_total >= count; });
}

bool FakeRelayService::wait_for_pushed(std::size_t count, std::chrono::milliseconds limit) const {
  return impl_->wait(limit, [&] { return impl_->pushed_total >= count; });
}

bool FakeRelayService::wait_for_requests(const std::string& path, std::size_t count,
                                         std::chrono::milliseconds limit) const {
  return impl_->wait(limit, [&] {
    std::size_t found = 0;
    // Counts in place, because requests_for() would lock the mutex that the wait already holds.
    for (const auto& request : impl_->requests) found += path_of(request.target) == path ? 1 : 0;
    return found >= count;
  });
}

}  // namespace brovanthe::test_support
