#include "remote_gateway/ws/precompressed_frame_socket.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brovanthe {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using asio::ip::tcp;

// Writes as Beast makes them, each with the bytes it starts with and how many
// of its bytes went out; a mark given before some of them.
TEST(OutgoingFrameMarkerTest, MarksTheFirstFrameOfTheMarkedMessageOnly) {
  struct Write {
    bool mark_before;
    std::vector<unsigned char> first_bytes;
    std::size_t written;
    bool marked;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
  };
  const std::vector<Case> cases = {
      {"a text frame", {{true, {0x81, 0x05}, 7, true}, {false, {0x81, 0x05}, 7, false}}},
      {"a binary frame", {{true, {0x82, 0x00}, 2, true}}},
      {"a ping goes first",
       {{true, {0x89, 0x00}, 2, false}, {false, {0x81, 0x03}, 5, true}, {false, {0x81, 0x03}, 5, false}}},
      {"a pong split where the peer's payload looks like a text header",
       {{true, {0x8a, 0x02}, 2, false},
        {false, {0x81, 0x7e}, 2, false},
        {false, {0x81, 0x7e, 0x01, 0x00}, 260, true}}},
      {"a frame with a 16-bit length in pieces",
       {{true, {0x81, 0x7e, 0x10, 0x00}, 100, true},
        {false, {0x81, 0x05}, 3000, false},
        {false, {0x81, 0x05}, 1000, false},
        {true, {0x81, 0x05}, 7, true}}},
      {"a frame with a 64-bit length in pieces",
       {{true, {0x82, 0x7f, 0, 0, 0, 0, 0, 1, 0, 0}, 10, true},
        {true, {0x81, 0x05}, 65536, false},
        {false, {0x81, 0x05}, 7, true}}},
      {"continuations are never marked", {{false, {0x01, 0x01}, 3, false}, {true, {0x80, 0x01}, 3, false}}},
  };
  for (const auto& c : cases) {
    OutgoingFrameMarker marker;
    for (std::size_t index = 0; index < c.writes.size(); ++index) {
      const Write& write = c.writes[index];
      if (write.mark_before) marker.mark_next_message();
      EXPECT_EQ(marker.marks_write(write.first_bytes), write.marked) << c.name << ", write " << index;
      marker.wrote(write.written);
    }
  }
}

struct SeenFrame {
  bool compressed_bit = false;
  unsigned opcode = 0;
  std::uint64_t size = 0;

  bool operator==(const SeenFrame&) const = default;
};

// Reads frames off the wire as they come, with no WebSocket layer in between.
std::vector<SeenFrame> read_raw_frames(tcp::socket& socket, std::size_t count) {
  std::vector<SeenFrame> frames;
  while (frames.size() < count) {
    unsigned char header[10];
    asio::read(socket, asio::buffer(header, 2));
    std::size_t length_bytes = (header[1] & 0x7f) == 126 ? 2 : (header[1] & 0x7f) == 127 ? 8 : 0;
    asio::read(socket, asio::buffer(header + 2, length_bytes));
    std::uint64_t size = header[1] & 0x7f;
    if (length_bytes != 0) size = 0;
    for (std::size_t index = 0; index < length_bytes; ++index) size = size << 8 | header[2 + index];
    std::string payload(size, '\0');
    asio::read(socket, asio::buffer(payload));
    frames.push_back({(header[0] & 0x40) != 0, header[0] & 0x0fu, payload.size()});
  }
  return frames;
}

// Only the first frame of a marked message carries the compressed bit: not a
// ping Beast sends meanwhile, not the next message, whatever bytes the
// payloads hold and however the kernel splits a large frame's writes.
TEST(PrecompressedFrameSocketTest, MarksOnlyTheMarkedMessagesFirstFrame) {
  asio::io_context io;
  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  const std::uint16_t port = acceptor.local_endpoint().port();
  // Headers' own bytes: a continuation taken for a frame's start would be marked.
  const std::string large(8 * 1024 * 1024, '\x81');
  const std::string small = "\x81\x81\x81";

  std::vector<SeenFrame> seen;
  std::thread peer([&] {
    asio::io_context peer_io;
    websocket::stream<tcp::socket> client(peer_io);
    client.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    websocket::permessage_deflate deflate;
    deflate.client_enable = true;
    client.set_option(deflate);
    client.handshake("127.0.0.1", "/");
    // The handshake reads what has come, and the frames below are read past the stream: the server
    // writes them only after this message, when nothing but them is left to read.
    client.write(asio::buffer(std::string_view("ready")));
    seen = read_raw_frames(client.next_layer(), 4);
  });

  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        websocket::stream<PrecompressedFrameSocket> server(
            co_await acceptor.async_accept(asio::use_awaitable));
        websocket::permessage_deflate deflate;
        deflate.server_enable = true;
        server.set_option(deflate);
        server.compress(false);
        server.auto_fragment(false);
        // A send buffer far below the large frame, so that it goes out in many writes.
        server.next_layer().next_layer().set_option(asio::socket_base::send_buffer_size(64 * 1024));
        co_await server.async_accept(asio::use_awaitable);
        boost::beast::flat_buffer ready;
        co_await server.async_read(ready, asio::use_awaitable);
        server.text(true);
        server.next_layer().mark_next_message();
        co_await server.async_write(asio::buffer(large), asio::use_awaitable);
        // Marked before a ping goes out, the message waiting behind it.
        server.next_layer().mark_next_message();
        bool pinged = false;
        server.async_ping({}, [&](boost::system::error_code) { pinged = true; });
        co_await server.async_write(asio::buffer(small), asio::use_awaitable);
        EXPECT_TRUE(pinged);
        co_await server.async_write(asio::buffer(small), asio::use_awaitable);
      },
      asio::detached);
  io.run();
  peer.join();

  const std::vector<SeenFrame> expected = {
      {true, 0x1, large.size()}, {false, 0x9, 0}, {true, 0x1, small.size()}, {false, 0x1, small.size()}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace brovanthe
