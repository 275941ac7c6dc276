/*
 * Answers HTTP requests on loopback with blocking calls: one thread accepts, and each connection
 * gets a thread that reads a request, records it, asks the handler for a reply and sends it. One
 * mutex guards the shared state and is also held while the handler runs, so handlers never
 * overlap. Stopping sets a flag and shuts the sockets down, which wakes threads blocked in accept
 * or read, while a condition variable wakes those holding a reply back.
 */
#include "fakes/loopback_http_server.h"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/ascii_text.h"

namespace brovanthe::fakes {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Room for the uploaded archives of the game platform's stand-in.
constexpr std::uint64_t kBodyLimit = 256 * 1024 * 1024;

}  // namespace

// The first match wins. An absent header and an empty one both give an empty string; has_header()
// tells them apart.
std::string ReceivedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_ascii_case(key, name)) return value;
  }
  return {};
}

bool ReceivedRequest::has_header(std::string_view name) const {
  for (const auto& entry : headers) {
    if (equals_ignoring_ascii_case(entry.first, name)) return true;
  }
  return false;
}

struct LoopbackHttpServer::State {
  Handler handler;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread accepting;

  mutable std::mutex mutex;
  // Signalled when the server stops and also when the delay changes.
  std::condition_variable stopped_changed;
  bool stopping = false;
  std::vector<std::thread> connections;
  std::vector<int> connection_fds;
  std::vector<ReceivedRequest> received;
  std::chrono::milliseconds delay{0};

  void accept_loop() {
    for (;;) {
      boost::system::error_code error;
      tcp::socket socket(io);
      acceptor.accept(socket, error);
      // Checking the flag and listing the descriptor under one lock means the destructor either
      // finds this connection and shuts it down, or it is never served.
      std::lock_guard lock(mutex);
      if (error || stopping) return;
      connection_fds.push_back(socket.native_handle());
      connections.emplace_back([this, socket = std::move(socket)]() mutable { serve(std::move(socket)); });
    }
  }

  // Forgets the connection's descriptor before the socket closes it, so that the number, once reused,
  // is never shut down by the server's stop.
  struct ForgetOnExit {
    State& state;
    int fd;
    ~ForgetOnExit() {
      std::lock_guard lock(state.mutex);
      std::erase(state.connection_fds, fd);
    }
  };

  // The header goes out first and announces the full length; a two-byte body with a 50 ms pause
  // then takes about 100 ms. The wait ends early when the server stops.
  void trickle(tcp::socket& socket, http::response<http::string_body>& response,
               std::chrono::milliseconds pause) {
    http::response_serializer<http::string_body> head(response);
    boost::system::error_code error;
    http::write_header(socket, head, error);
    for (const char byte : response.body()) {
      std::unique_lock lock(mutex);
      if (stopped_changed.wait_for(lock, pause, [this] { return stopping; })) return;
      // Released before the write, which may block, so that stopping and other connections are not
      // held up.
      lock.unlock();
      // The first check also catches a failure to write the header.
      if (error || asio::write(socket, asio::buffer(&byte, 1), error) != 1) return;
    }
  }

  void serve(tcp::socket socket) {
    // The socket is a parameter and so outlives this local, which gives the order that
    // ForgetOnExit relies on.
    const ForgetOnExit forget{*this, socket.native_handle()};
    // Lives across requests, since a read may already take in the first bytes of the next one.
    boost::beast::flat_buffer buffer;
    for (;;) {
      // A parser serves one message, so each request gets a new one and its body limit is set
      // again.
      http::request_parser<http::string_body> parser;
      parser.body_limit(kBodyLimit);
      boost::system::error_code error;
      http::read(socket, buffer, parser, error);
      if (error) return;
      const http::request<http::string_body>& request = parser.get();
      ReceivedRequest received_request{
          std::string(request.method_string()), std::string(request.target()), {}, request.body()};
      for (const auto& field : request.base()) {
        received_request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      HttpReply reply;
      {
        std::unique_lock lock(mutex);
        received.push_back(received_request);
        // The handler must not call this server's methods that lock, such as requests(), as the
        // mutex is held here.
        reply = handler(received_request);
        // Against the delay as it stands now: a shorter one given meanwhile lets the reply go.
        const auto held_since = std::chrono::steady_clock::now();
        while (!stopping && std::chrono::steady_clock::now() < held_since + delay) {
          // Waiting releases the mutex. With a delay of 10 s cut to 1 s after 2 s, the wake-up
          // finds the new deadline already past and the reply goes out.
          stopped_changed.wait_until(lock, held_since + delay);
        }
        if (stopping) return;
      }
      http::response<http::string_body> response{static_cast<http::status>(reply.status), request.version()};
      response.set(http::field::content_type, reply.content_type);
      response.body() = std::move(reply.body);
      response.keep_alive(request.keep_alive());
      response.prepare_payload();
      if (reply.trickle.count() > 0) {
        trickle(socket, response, reply.trickle);
        // A trickled reply ends its connection, even if the client asked to keep it.
        return;
      }
      http::write(socket, response, error);
      if (error || !request.keep_alive()) return;
    }
  }
};

// The thread starts last, so a port that cannot be bound throws while there is no thread to join.
LoopbackHttpServer::LoopbackHttpServer(std::uint16_t port, Handler handler)
    : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  state_->accepting = std::thread([state = state_.get()] { state->accept_loop(); });
}

// The lock is released before the joins because the threads need it to finish. The accepting
// thread is joined first: it alone adds connections, so the list is final when the loop walks it.
LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    // Ends the blocking accept and every blocking read.
    ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
    for (const int fd : state_->connection_fds) ::shutdown(fd, SHUT_RDWR);
  }
  state_->stopped_changed.notify_all();
  state_->accepting.join();
  for (std::thread& connection : state_->connections) connection.join();
}

std::string LoopbackHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(state_->acceptor.local_endpoint().port());
}

void LoopbackHttpServer::delay_replies(std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(state_->mutex);
    state_->delay = delay;
  }
  state_->stopped_changed.notify_all();
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

// Compares the whole target, query included: "/a" does not match "/a?b=1".
std::vector<ReceivedRequest> LoopbackHttpServer::requests_for(std::string_view target) const {
  std::vector<ReceivedRequest> matching;
  for (ReceivedRequest& request : requests()) {
    if (request.target == target) matching.push_back(std::move(request));
  }
  return matching;
}

}  // namespace brovanthe::fakes
