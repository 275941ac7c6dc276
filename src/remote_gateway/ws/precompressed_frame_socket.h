#pragma once

#include <algorithm>
#include <array>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_cat.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace brovanthe {

// Follows the frames a server writes, write by write, to find the first
// frame of a message marked to go out compressed. Control frames, whose
// payload may be a peer's bytes, pass unmarked even when split over writes.
class OutgoingFrameMarker {
 public:
  // The next message to start is the marked one.
  void mark_next_message() { marked_ = true; }
  // Called as a write begins, with its first bytes (a frame's whole header
  // when the write starts a frame, as Beast writes a header with its
  // payload): whether this write starts the marked message's first frame.
  bool marks_write(std::span<const unsigned char> first_bytes);
  // Called with how much of the write went out.
  void wrote(std::size_t size) { frame_left_ -= std::min<std::uint64_t>(size, frame_left_); }

 private:
  bool marked_ = false;
  std::uint64_t frame_left_ = 0;  // of the frame being written
};

// The TCP socket under the gateway's WebSocket streams. Beast compresses a
// message itself or not at all, and cannot send one compressed beforehand,
// such as a snapshot reply compressed once for all who ask for it. Such a
// message is handed to Beast as an uncompressed one, and this socket sets the
// compressed bit (RSV1) in its first frame's header on the way out. It follows
// the frames through the bytes written, so control frames that Beast sends
// meanwhile (pings, pongs) are left as they are.
class PrecompressedFrameSocket {
 public:
  using next_layer_type = boost::asio::ip::tcp::socket;
  using executor_type = next_layer_type::executor_type;

  explicit PrecompressedFrameSocket(next_layer_type socket) : socket_(std::move(socket)) {}

  executor_type get_executor() noexcept { return socket_.get_executor(); }
  next_layer_type& next_layer() noexcept { return socket_; }
  const next_layer_type& next_layer() const noexcept { return socket_; }

  // The next message to start goes out marked compressed.
  void mark_next_message() { marker_.mark_next_message(); }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return socket_.async_read_some(buffers, std::forward<Token>(token));
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const ConstBuffers& buffers) {
          auto written = [this, handler = std::move(handler)](boost::system::error_code error,
                                                              std::size_t size) mutable {
            marker_.wrote(size);
            std::move(handler)(error, size);
          };
          if (!marks_this_write(buffers)) {
            socket_.async_write_some(buffers, std::move(written));
            return;
          }
          boost::beast::buffers_suffix<ConstBuffers> rest(buffers);
          rest.consume(1);
          socket_.async_write_some(
              boost::beast::buffers_cat(boost::asio::const_buffer(&marked_first_byte_, 1), rest),
              std::move(written));
        },
        token, buffers);
  }

 private:
  template <class ConstBuffers>
  bool marks_this_write(const ConstBuffers& buffers) {
    std::array<unsigned char, 10> first_bytes{};
    const std::size_t copied = boost::asio::buffer_copy(boost::asio::buffer(first_bytes), buffers);
    if (!marker_.marks_write(std::span(first_bytes.data(), copied))) return false;
    marked_first_byte_ = first_bytes[0] | 0x40;
    return true;
  }

  next_layer_type socket_;
  OutgoingFrameMarker marker_;
  unsigned char marked_first_byte_ = 0;
};

// How Beast closes the connection under a WebSocket stream: as it does a TCP socket's.
void teardown(boost::beast::role_type role, PrecompressedFrameSocket& socket,
              boost::system::error_code& error);

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, PrecompressedFrameSocket& socket,
                    TeardownHandler&& handler) {
  boost::beast::websocket::async_teardown(role, socket.next_layer(), std::forward<TeardownHandler>(handler));
}

}  // namespace brovanthe
