/*
 * Implements the relay WebSocket over plain TCP or TLS as a blocking interface on top of
 * asynchronous operations. The relay thread drives a private io_context itself: connecting,
 * sending and closing run it until their operation ends or a deadline passes, and wait runs it
 * until a frame, a command, an outbound item or the time limit turns up. One read is kept pending
 * throughout, so frames that arrive during a send are queued in order and handed out by later
 * waits. Other threads touch the context solely through the wakers, which post an empty handler.
 */
#include "app/relay/relay_socket.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <optional>
#include <random>

#include "app/online/exchange/url_secrets.h"
#include "app/relay/relay_address.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using Clock = std::chrono::steady_clock;

// How long close() gives the closing handshake before the TCP socket is dropped.
constexpr auto kCloseLimit = std::chrono::seconds(5);
// A relay that stops reading must not hold the relay thread: the socket is dropped and reopened.
constexpr auto kWriteLimit = std::chrono::seconds(30);

std::string error_text(const error_code& error) { return without_url_secrets(error.message()); }

// Runs the context until `done` or the deadline; on the deadline `abort` makes the pending operation
// end (its handler still runs, with an error) and false is returned.
template <typename Abort>
bool run_until(asio::io_context& io, const bool& done, Clock::time_point deadline, Abort abort) {
  while (!done) {
    // A context that has run out of work is stopped and would return at once without running
    // anything until it is restarted.
    if (io.stopped()) io.restart();
    // Zero can also mean that the context ran out of work early, so the clock decides whether the
    // time is up. A handler that did run may belong to the pending read, in which case the loop
    // goes on.
    if (io.run_one_until(deadline) == 0 && Clock::now() >= deadline) break;
  }
  if (done) return true;
  abort();
  // The handlers write to `done` and other locals of the caller by reference, so returning before
  // they have run would leave them writing to a dead stack frame.
  while (!done) {
    if (io.stopped()) io.restart();
    io.run_one();
  }
  return false;
}

template <typename Stream>
class BeastRelaySocket final : public RelaySocket {
 public:
  // `tls` is the TLS context of a wss socket, none for ws.
  BeastRelaySocket(std::unique_ptr<asio::io_context> io, std::shared_ptr<asio::ssl::context> tls)
      : io_(std::move(io)), tls_(std::move(tls)), ws_(make_stream(*io_, tls_.get())) {}

  ~BeastRelaySocket() override {
    error_code ignored;
    // Closing the TCP socket makes a pending read end with an error, and that path starts no new
    // read, so the run below comes to an end.
    beast::get_lowest_layer(ws_).close(ignored);
    // Pending handlers hold references into this object: let them finish before it goes.
    io_->restart();
    io_->run();
  }

  // Goes through name lookup, TCP connect, TLS for wss and the WebSocket upgrade. The one deadline
  // covers them together: with 10 seconds in total and 7 spent on the lookup, 3 are left for the
  // rest. `done` has to be reset before each further step, or run_until would return at once.
  // After a failure the object is of no use and is to be destroyed.
  Result<void> handshake(const RelaySocketAddress& address, Clock::time_point deadline) {
    auto& socket = beast::get_lowest_layer(ws_);
    const auto abort = [&socket] {
      error_code ignored;
      socket.close(ignored);
    };
    // Resolve.
    tcp::resolver resolver(*io_);
    tcp::resolver::results_type endpoints;
    error_code error;
    bool done = false;
    resolver.async_resolve(address.host, std::to_string(address.port),
                           [&](const error_code& e, tcp::resolver::results_type results) {
                             error = e;
                             endpoints = std::move(results);
                             done = true;
                           });
    if (!run_until(*io_, done, deadline, [&resolver] { resolver.cancel(); })) return timed_out();
    if (error) return Error("failed to resolve relay host: " + error_text(error));
    std::vector<tcp::endpoint> usable;
    for (const auto& entry : endpoints) {
      if (address.secure || entry.endpoint().address().is_loopback()) usable.push_back(entry.endpoint());
    }
    if (usable.empty()) {
      // Tells a name without addresses from one whose addresses were all filtered out above.
      return Error(endpoints.empty() ? "could not resolve to any address"
                                     : "refusing unencrypted relay ws url");
    }
    // Connect, trying the addresses in turn.
    done = false;
    asio::async_connect(socket, usable, [&](const error_code& e, const tcp::endpoint&) {
      error = e;
      done = true;
    });
    if (!run_until(*io_, done, deadline, abort)) return timed_out();
    if (error) return Error("failed to connect relay socket: " + error_text(error));
    // TLS.
    if constexpr (!std::is_same_v<Stream, tcp::socket>) {
      auto& tls = ws_.next_layer();
      // Names the host in the TLS hello, so that a server with several certificates can present
      // the right one; it must be set before the handshake.
      if (!SSL_set_tlsext_host_name(tls.native_handle(), address.host.c_str())) {
        return Error("failed to set relay tls server name");
      }
      tls.set_verify_mode(asio::ssl::verify_peer);
      // verify_peer by itself checks the certificate chain. This callback also ties the
      // certificate to the host; without it a valid certificate for another name would be
      // accepted.
      tls.set_verify_callback(asio::ssl::host_name_verification(address.host));
      done = false;
      tls.async_handshake(asio::ssl::stream_base::client, [&](const error_code& e) {
        error = e;
        done = true;
      });
      if (!run_until(*io_, done, deadline, abort)) return timed_out();
      if (error) return Error("relay tls handshake failed: " + error_text(error));
    }
    // The WebSocket opening handshake, with only the headers it needs.
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& request) { request.erase(beast::http::field::user_agent); }));
    // A colon in the host means an IPv6 address, which needs brackets to keep it apart from the
    // port: ::1 with port 8443 becomes `[::1]:8443`.
    const bool bracketed = address.host.find(':') != std::string::npos;
    const std::string host_header =
        (bracketed ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
    done = false;
    ws_.async_handshake(host_header, address.target, [&](const error_code& e) {
      error = e;
      done = true;
    });
    if (!run_until(*io_, done, deadline, abort)) return timed_out();
    if (error) return Error("relay websocket handshake failed: " + error_text(error));
    return Ok{};
  }

  // Gives the next frame or the socket's end, or nothing when a command or outbound item is ready
  // or `until` has passed. The empty result does not say which, so the caller has to look at its
  // channels and its clock.
  std::optional<RelaySocketEvent> wait(RelayCommandReceiver& commands, RelayOutboundReceiver& outbound,
                                       std::optional<Clock::time_point> until) override {
    // The posted handler does nothing; its purpose is to make run_one return, so that the loop
    // below checks the channels again.
    commands.set_waker([io = io_.get()] { asio::post(*io, [] {}); });
    outbound.set_waker([io = io_.get()] { asio::post(*io, [] {}); });
    // The wakers post into this socket's context: they must not outlive the wait, whatever happens.
    struct WakerReset {
      RelayCommandReceiver& commands;
      RelayOutboundReceiver& outbound;
      ~WakerReset() {
        commands.set_waker(nullptr);
        outbound.set_waker(nullptr);
      }
    } waker_reset{commands, outbound};
    std::optional<RelaySocketEvent> event;
    // Takes in what has already arrived before choosing, so that its time stamp is not delayed
    // until a later turn.
    read_what_came();
    while (true) {
      start_read();
      const bool command_ready = commands.ready() || outbound.ready();
      // Neither source is preferred when both are ready.
      if (!arrived_.empty() && !(command_ready && coin_(random_))) {
        event = std::move(arrived_.front());
        arrived_.pop_front();
        // Only text frames were added to the count. Subtracting a failure's error text would wrap
        // the unsigned total round and stop further reads.
        if (event->kind == RelaySocketEvent::Kind::text) arrived_bytes_ -= event->text.size();
        break;
      }
      if (command_ready) break;
      // Tested after the queue and the channels, so a deadline already past still lets a waiting
      // frame or command through.
      if (until && Clock::now() >= *until) break;
      if (io_->stopped()) io_->restart();
      if (until) {
        io_->run_one_until(*until);
      } else {
        io_->run_one();
      }
    }
    return event;
  }

  // Blocks until the frame is written, which is why `text` can be sent without a copy. The pending
  // read goes on meanwhile, so a relay that sends while it is being written to does not stall the
  // two sides.
  Result<void> send_text(std::string_view text) override {
    bool done = false;
    error_code error;
    ws_.text(true);
    ws_.async_write(asio::buffer(text.data(), text.size()), [&](const error_code& e, std::size_t) {
      error = e;
      done = true;
    });
    if (!run_until(*io_, done, Clock::now() + kWriteLimit, [this] {
          error_code ignored;
          // Closing the TCP socket ends the write and a pending read as well, so a later wait
          // reports the end of the connection.
          beast::get_lowest_layer(ws_).close(ignored);
        })) {
      return Error("relay socket write timed out");
    }
    if (error) return Error(error_text(error));
    read_what_came();
    return Ok{};
  }

  // Sends a close frame and waits for the peer's. Errors are ignored, as the connection is
  // finished either way.
  void close() override {
    bool done = false;
    ws_.async_close(websocket::close_reason{}, [&](const error_code&) { done = true; });
    run_until(*io_, done, Clock::now() + kCloseLimit, [this] {
      error_code ignored;
      beast::get_lowest_layer(ws_).close(ignored);
    });
  }

 private:
  static Result<void> timed_out() { return Error("relay connect timed out"); }

  static websocket::stream<Stream> make_stream(asio::io_context& io, asio::ssl::context* tls) {
    if constexpr (std::is_same_v<Stream, tcp::socket>) {
      return websocket::stream<Stream>(io);
    } else {
      return websocket::stream<Stream>(io, *tls);
    }
  }

  // Reads, without waiting, every frame already on this side, so that each is stamped now.
  void read_what_came() {
    // The handler of a finished read starts the next one, and poll goes on while handlers are
    // ready, so a burst of frames is taken in by a single call.
    start_read();
    if (io_->stopped()) io_->restart();
    io_->poll();
  }

  // Keeps one read pending while the frames read and not yet given are fewer than kReadAheadBytes
  // and the socket has not ended; binary frames are dropped here.
  void start_read() {
    // Beast allows one read at a time, hence the flag. The byte limit is tested before a read, so
    // the last frame may go past it; further data then stays in the network buffers and slows the
    // sender down.
    if (reading_ || arrived_bytes_ >= kReadAheadBytes) return;
    // Once the end is queued no read follows it, which keeps it behind the frames that came
    // before.
    if (!arrived_.empty() && arrived_.back().kind != RelaySocketEvent::Kind::text) return;
    reading_ = true;
    ws_.async_read(buffer_, [this](const error_code& error, std::size_t) {
      reading_ = false;
      const auto now = Clock::now();
      if (!error) {
        if (ws_.got_text()) {
          arrived_.push_back({RelaySocketEvent::Kind::text, beast::buffers_to_string(buffer_.data()), now});
          arrived_bytes_ += arrived_.back().text.size();
        }
        // async_read appends to the buffer, so without this the next message would begin with the
        // bytes of this one.
        buffer_.consume(buffer_.size());
        start_read();
        return;
      }
      // `closed` means the peer finished the WebSocket closing handshake. `ended` means the stream
      // stopped without one, including a TLS stream cut off without its own closing notice. Other
      // errors are `failed` and carry their text.
      if (error == websocket::error::closed) {
        arrived_.push_back({RelaySocketEvent::Kind::closed, {}, now});
      } else if (error == asio::error::eof || error == asio::ssl::error::stream_truncated) {
        arrived_.push_back({RelaySocketEvent::Kind::ended, {}, now});
      } else {
        arrived_.push_back({RelaySocketEvent::Kind::failed, error_text(error), now});
      }
    });
  }

  // The order of these members matters: ws_ is built from the context and the TLS settings, so
  // both have to be declared before it and are destroyed after it.
  std::unique_ptr<asio::io_context> io_;
  std::shared_ptr<asio::ssl::context> tls_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  bool reading_ = false;
  // Read and not yet given, oldest first; an end is the last.
  std::deque<RelaySocketEvent> arrived_;
  // The total size of the text frames in arrived_, held against kReadAheadBytes.
  std::size_t arrived_bytes_ = 0;
  std::minstd_rand random_{std::random_device{}()};
  std::bernoulli_distribution coin_;
};

using PlainStream = tcp::socket;
using TlsStream = asio::ssl::stream<tcp::socket>;

template <typename Stream>
Result<std::unique_ptr<RelaySocket>> open_socket(std::unique_ptr<asio::io_context> io,
                                                 std::shared_ptr<asio::ssl::context> tls,
                                                 const RelaySocketAddress& address,
                                                 Clock::time_point deadline) {
  auto socket = std::make_unique<BeastRelaySocket<Stream>>(std::move(io), std::move(tls));
  // Returning here destroys the socket, whose destructor closes the connection and runs the
  // handlers still pending.
  if (auto opened = socket->handshake(address, deadline); !opened) return std::move(opened).error();
  return std::unique_ptr<RelaySocket>(std::move(socket));
}

}  // namespace

Result<std::unique_ptr<RelaySocket>> RelaySocket::open(std::string_view ws_url,
                                                       std::chrono::milliseconds time_limit,
                                                       const std::filesystem::path& trusted_certificates) {
  auto address = parse_relay_socket_url(ws_url);
  if (!address) return std::move(address).error();
  // The clock starts here, so the limit covers the handshake as a whole, not its steps one by one.
  const auto deadline = Clock::now() + time_limit;
  // The hint of 1 tells asio that a single thread runs this context; posting to it from other
  // threads is still allowed.
  auto io = std::make_unique<asio::io_context>(1);
  if (!address->secure) return open_socket<PlainStream>(std::move(io), nullptr, *address, deadline);
  auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  error_code error;
  if (trusted_certificates.empty()) {
    tls->set_default_verify_paths(error);
    if (error) return Error("failed to load system certificates: " + error_text(error));
  } else {
    // A given file takes the place of the system's certificates and does not add to them: a relay
    // whose issuer is not in the file is refused.
    tls->load_verify_file(trusted_certificates.string(), error);
    if (error) return Error("failed to load trusted certificates: " + error_text(error));
  }
  return open_socket<TlsStream>(std::move(io), std::move(tls), *address, deadline);
}

}  // namespace brovanthe
