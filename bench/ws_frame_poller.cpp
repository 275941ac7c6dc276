/*
 * Speaks WebSocket frames by hand over the socket beneath the client's stream, so that a reply
 * costs the bench little more than reading its bytes. Both asking and plain receiving go through
 * read_message, which leaves the first data frame's payload and its compression flag in members;
 * the callers then inflate a prefix or the whole of it. Those members are overwritten by the next
 * message, so one thread at a time may read.
 */
#include "ws_frame_poller.h"

#include <sys/socket.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/zlib/inflate_stream.hpp>
#include <stdexcept>

namespace brovanthe::bench {
namespace {

constexpr std::uint8_t kFinalFrame = 0x80;
constexpr std::uint8_t kCompressed = 0x40;  // RSV1 on a message's first frame
constexpr std::uint8_t kOpcodeBits = 0x0F;
constexpr std::uint8_t kTextOpcode = 0x1;
constexpr std::uint8_t kCloseOpcode = 0x8;
// Tested as a bit, not compared: close 0x8, ping 0x9 and pong 0xA all carry it, while continuation
// 0x0 and text 0x1 do not.
constexpr std::uint8_t kControlOpcodes = 0x8;
constexpr std::uint8_t kMasked = 0x80;

std::string inflated_prefix(const std::string& compressed, std::size_t prefix) {
  boost::beast::zlib::inflate_stream inflater;
  std::string out(prefix, '\0');
  boost::beast::zlib::z_params params;
  params.next_in = compressed.data();
  params.avail_in = compressed.size();
  params.next_out = out.data();
  params.avail_out = out.size();
  boost::system::error_code ignored;  // stopping short of the end is the point
  inflater.write(params, boost::beast::zlib::Flush::sync, ignored);
  // A message shorter than the prefix leaves zero bytes at the end; this trims them.
  out.resize(params.total_out);
  return out;
}

std::string inflated(const std::string& compressed) {
  boost::beast::zlib::inflate_stream inflater;
  // A message is compressed on its own, ending with an empty block whose four bytes the wire leaves out.
  const std::string input = compressed + std::string("\x00\x00\xff\xff", 4);
  std::string out;
  std::string chunk(64 * 1024, '\0');
  boost::beast::zlib::z_params params;
  params.next_in = input.data();
  params.avail_in = input.size();
  while (true) {
    params.next_out = chunk.data();
    params.avail_out = chunk.size();
    boost::system::error_code error;
    inflater.write(params, boost::beast::zlib::Flush::sync, error);
    // Appended before the error is looked at, so what the last call produced is kept.
    out.append(chunk.data(), chunk.size() - params.avail_out);
    // A full chunk may mean more output is waiting even with all input taken, so only spare room
    // ends the loop.
    if (error || (params.avail_in == 0 && params.avail_out != 0)) break;
  }
  return out;
}

}  // namespace

WsFramePoller::Received WsFramePoller::next_message() {
  read_message();
  Received received{.wire_bytes = first_frame_.size(), .text = {}};
  received.text = compressed_ ? inflated(first_frame_) : first_frame_;
  return received;
}

// Shutting down rather than closing keeps the descriptor valid for the thread still reading it.
void WsFramePoller::cut() { ::shutdown(client_.stream().next_layer().native_handle(), SHUT_RDWR); }

// The greeting is taken here, or the first read_message would return it as the reply.
WsFramePoller::WsFramePoller(std::uint16_t port) : client_(port) { client_.read_text(); }

std::string WsFramePoller::ask_for_prefix(const std::string& text, std::size_t prefix) {
  send_masked_text(text);
  read_message();
  return compressed_ ? inflated_prefix(first_frame_, prefix) : first_frame_.substr(0, prefix);
}

void WsFramePoller::send_masked_text(const std::string& text) {
  std::string frame{static_cast<char>(kFinalFrame | kTextOpcode)};
  if (text.size() < 126) {
    frame += static_cast<char>(kMasked | text.size());
  } else if (text.size() <= 0xFFFF) {
    frame += static_cast<char>(kMasked | 126);
    // High byte first: 300 goes out as 0x01, 0x2C.
    frame += static_cast<char>(text.size() >> 8);
    frame += static_cast<char>(text.size() & 0xFF);
  } else {
    throw std::invalid_argument("ask too long");
  }
  frame.append(4, '\0');  // a zero mask leaves the payload as it is
  frame += text;
  boost::asio::write(client_.stream().next_layer(), boost::asio::buffer(frame));
}

void WsFramePoller::read_message() {
  auto& socket = client_.stream().next_layer();
  bool first = true;
  while (true) {
    std::uint8_t header[2];
    boost::asio::read(socket, boost::asio::buffer(header));
    std::uint64_t length = header[1] & 0x7F;
    if (length >= 126) {
      std::uint8_t extended[8];
      const std::size_t size = length == 126 ? 2 : 8;
      boost::asio::read(socket, boost::asio::buffer(extended, size));
      length = 0;
      for (std::size_t i = 0; i < size; ++i) length = length << 8 | extended[i];
    }
    payload_.resize(length);
    boost::asio::read(socket, boost::asio::buffer(payload_));
    const std::uint8_t opcode = header[0] & kOpcodeBits;
    // Must precede the control test, which a close frame would also pass and be skipped.
    if (opcode == kCloseOpcode) throw std::runtime_error("the gateway closed the connection");
    // Control frames may fall between a message's fragments, so `first` stays as it was.
    if (opcode & kControlOpcodes) continue;  // a ping: the bench is never idle long enough to need a pong
    if (first) {
      compressed_ = (header[0] & kCompressed) != 0;
      // Later fragments are read off the socket but not kept.
      first_frame_.swap(payload_);
      first = false;
    }
    if (header[0] & kFinalFrame) return;
  }
}

}  // namespace brovanthe::bench
