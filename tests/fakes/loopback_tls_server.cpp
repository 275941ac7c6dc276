/*
 * Serves HTTPS on loopback from a single thread that takes one client at a time through handshake,
 * request, fixed reply and TLS shutdown. A failure in the handshake or the read drops that client
 * and moves on to the next. The constructor loads the certificate and key before it starts the
 * thread; the destructor sets a flag, wakes the accept and joins.
 */
#include "fakes/loopback_tls_server.h"

#include <sys/socket.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <thread>

namespace brovanthe::fakes {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

}  // namespace

struct LoopbackTlsServer::State {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::thread serving;
  // Atomic, like the counter below, because the serving thread and the owner's thread use them
  // without a mutex.
  std::atomic<bool> stopping = false;
  std::atomic<int> answered = 0;

  void serve() {
    for (;;) {
      boost::system::error_code error;
      tcp::socket socket(io);
      acceptor.accept(socket, error);
      if (error || stopping) return;
      asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
      // A client that refuses the certificate ends the handshake: the next one is served.
      stream.handshake(asio::ssl::stream_base::server, error);
      if (error) continue;
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(stream, buffer, request, error);
      if (error) continue;
      // Counted before the reply is written, so a client that has its answer is already included.
      ++answered;
      http::response<http::string_body> response{http::status::ok, request.version()};
      response.set(http::field::content_type, "text/plain");
      response.body() = "ok";
      // One request per connection, so that the loop can go on to the next client.
      response.keep_alive(false);
      response.prepare_payload();
      http::write(stream, response, error);
      // Tells the client that the stream ended on purpose and was not cut off. A failure here does
      // not matter, as the connection is finished.
      stream.shutdown(error);
    }
  }
};

LoopbackTlsServer::LoopbackTlsServer(const TestCertificate& identity) : state_(std::make_unique<State>()) {
  state_->tls.use_certificate_chain(asio::buffer(identity.certificate_pem));
  state_->tls.use_private_key(asio::buffer(identity.key_pem), asio::ssl::context::pem);
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  state_->serving = std::thread([state = state_.get()] { state->serve(); });
}

LoopbackTlsServer::~LoopbackTlsServer() {
  // Set before the shutdown, so that the accept it wakes finds the flag already up.
  state_->stopping = true;
  // Ends the blocking accept.
  ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
  state_->serving.join();
}

std::string LoopbackTlsServer::base_url() const {
  return "https://127.0.0.1:" + std::to_string(state_->acceptor.local_endpoint().port());
}

int LoopbackTlsServer::requests_answered() const { return state_->answered; }

}  // namespace brovanthe::fakes
