#include "remote_gateway/ws/precompressed_frame_socket.h"

namespace brovanthe {
namespace {

// The size of a server frame (unmasked), header included, from its header.
std::uint64_t frame_size(std::span<const unsigned char> header) {
  if (header.size() < 2) return header.size();
  const unsigned short_length = header[1] & 0x7f;
  const std::size_t length_bytes = short_length == 126 ? 2 : short_length == 127 ? 8 : 0;
  if (header.size() < 2 + length_bytes) return header.size();
  std::uint64_t payload = short_length;
  if (length_bytes != 0) {
    payload = 0;
    for (std::size_t index = 0; index < length_bytes; ++index) payload = payload << 8 | header[2 + index];
  }
  return 2 + length_bytes + payload;
}

// A text or binary frame: the first frame of a message, the one that carries
// a permessage-deflate message's compressed bit.
bool starts_message(unsigned char first_byte) {
  const unsigned opcode = first_byte & 0x0f;
  return opcode == 0x1 || opcode == 0x2;
}

}  // namespace

bool OutgoingFrameMarker::marks_write(std::span<const unsigned char> first_bytes) {
  if (frame_left_ != 0 || first_bytes.empty()) return false;  // the rest of a frame begun before
  frame_left_ = frame_size(first_bytes);
  if (!marked_ || !starts_message(first_bytes[0])) return false;
  marked_ = false;
  return true;
}

void teardown(boost::beast::role_type role, PrecompressedFrameSocket& socket,
              boost::system::error_code& error) {
  boost::beast::websocket::teardown(role, socket.next_layer(), error);
}

}  // namespace brovanthe
