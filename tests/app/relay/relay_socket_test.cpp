/*
 * Checks how RelaySocket opens a connection and when it stamps what it reads. The TLS test runs a
 * small wss server per case, each with its own certificate, and opens a socket that trusts one
 * authority's file. The stamping test uses the fake relay service over plain ws and compares a
 * frame's arrival time with the moment a send returned.
 */
#include "app/relay/relay_socket.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_relay_service.h"
#include "fakes/test_certificates.h"
#include "test_support/eventually.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using fakes::TestCertificate;
using fakes::TestCertificateAuthority;
using namespace std::chrono_literals;

// A wss endpoint on loopback that shows `identity` and accepts the WebSocket of whoever trusts it.
class TlsSocketServer {
 public:
  // The first accept is queued before the thread starts, because run() returns as soon as the
  // io_context has no work. The acceptor already listens by then, so a client may connect once the
  // constructor returns.
  explicit TlsSocketServer(const TestCertificate& identity) {
    tls_.use_certificate_chain(asio::buffer(identity.certificate_pem));
    tls_.use_private_key(asio::buffer(identity.key_pem), asio::ssl::context::pem);
    accept_next();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~TlsSocketServer() {
    // Posted so that the acceptor and the streams are touched on the io thread alone, where the
    // handlers use them. Closing them ends the pending operations with errors, no new accept is
    // queued, run() runs out of work and the join returns.
    asio::post(io_, [this] {
      error_code ignored;
      acceptor_.close(ignored);
      for (const auto& open : streams_) beast::get_lowest_layer(*open).close(ignored);
    });
    thread_.join();
  }

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  using Stream = websocket::stream<asio::ssl::stream<tcp::socket>>;

  void accept_next() {
    acceptor_.async_accept([this](const error_code& error, tcp::socket socket) {
      // The closed acceptor ends the chain here; otherwise each accept queues the next.
      if (error) return;
      auto stream = std::make_shared<Stream>(std::move(socket), tls_);
      // Kept here because the handlers' references go once they have run: without this one the
      // socket would close right after the WebSocket was accepted.
      streams_.push_back(stream);
      // A client that rejects the certificate fails this handshake, and no WebSocket accept
      // follows.
      stream->next_layer().async_handshake(asio::ssl::stream_base::server, [stream](const error_code& e) {
        if (!e) stream->async_accept([stream](const error_code&) {});
      });
      accept_next();
    });
  }

  // First, so that it is destroyed last, after the acceptor and streams that use it.
  asio::io_context io_;
  asio::ssl::context tls_{asio::ssl::context::tls_server};
  // Port 0 lets the system pick a free one, which port() then reports.
  tcp::acceptor acceptor_{io_, {asio::ip::make_address("127.0.0.1"), 0}};
  std::vector<std::shared_ptr<Stream>> streams_;
  std::thread thread_;
};

TEST(RelaySocketTest, TlsTrustsOnlyACertificateOfATrustedAuthorityForTheHostName) {
  const TestCertificateAuthority trusted("Brovanthe test authority");
  const TestCertificateAuthority stranger("Stranger authority");
  test_support::TempDir dir;
  const auto trusted_file = dir.path() / "trusted.pem";
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // socket reads it.
  std::ofstream(trusted_file) << trusted.certificate_pem();

  struct Case {
    std::string name;
    TestCertificate identity;
    bool accepted;
  };
  // Each refused case differs from the accepted one in one point, the issuer or the host name, so
  // a refusal can be put down to that point.
  const std::vector<Case> cases = {
      {"a certificate for the host from the trusted authority", trusted.issue("DNS:localhost"), true},
      {"a certificate from an authority not trusted", stranger.issue("DNS:localhost"), false},
      {"a certificate for another host name", trusted.issue("DNS:relay.example.com"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlsSocketServer server(c.identity);
    auto socket = RelaySocket::open("wss://localhost:" + std::to_string(server.port()) + "/ws?ticket=t", 10s,
                                    trusted_file);
    if (c.accepted) {
      EXPECT_TRUE(socket.ok()) << socket.error().chain();
    } else {
      // Fatal, because the next check reads error(), which only a failed open has.
      ASSERT_FALSE(socket.ok());
      EXPECT_TRUE(
          socket.error().message().starts_with("relay tls handshake failed: certificate verify failed"))
          << socket.error().message();
    }
  }
}

// A frame is read and stamped whenever the thread works the socket, a send included, and not only
// once the thread takes it: a thread busy sending when a phone spoke must not take the phone as heard
// only once it comes to the frame.
TEST(RelaySocketTest, FramesAreStampedWhenTheyArriveNotWhenTheThreadTakesThem) {
  test_support::FakeRelayService relay;
  auto socket = RelaySocket::open(relay.ws_url(), 10s);
  ASSERT_TRUE(socket.ok()) << socket.error().chain();
  ASSERT_TRUE(relay.wait_for_sockets(1));
  // Both senders stay in scope and send nothing, so the channels remain open and empty and the
  // event that wait() gives has to come from the socket.
  auto [commands_in, commands] = make_unbounded_channel<RelayCommand>();
  auto [replies_in, replies] = make_unbounded_channel<RelayOutbound>();
  // On loopback a frame written is on this side at once, or nearly: a round where it was late
  // proves nothing and is tried again.
  const bool stamped_by_the_send = test_support::eventually(
      [&, pushed = std::size_t{0}]() mutable {
        relay.push_text("from the relay");
        // The count grows by one each round, so a retry waits for its own frame and not for an
        // earlier one.
        EXPECT_TRUE(relay.wait_for_pushed(++pushed));
        EXPECT_TRUE((*socket)->send_text("from the thread").ok());
        // Taken between the send and the wait: a frame first read inside wait() would be stamped
        // later than this and fail the comparison below, while one read during the send passes.
        const auto sent_by = std::chrono::steady_clock::now();
        const auto event = (*socket)->wait(commands, replies, std::nullopt);
        EXPECT_TRUE(event && event->kind == RelaySocketEvent::Kind::text && event->text == "from the relay");
        return event && event->arrived <= sent_by;
      },
      20s);
  EXPECT_TRUE(stamped_by_the_send);
  EXPECT_TRUE(relay.wait_for_frames(1));
}

}  // namespace
}  // namespace brovanthe
