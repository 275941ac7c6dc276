/*
 * Turns each group of three bytes into four characters, padding a short last group.
 */
#include "remote_gateway/pages/base64.h"

#include <cstdint>

namespace brovanthe::pages {

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Rounded up to whole groups: 4 bytes reserve 8 characters.
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t available = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t byte = k < available ? static_cast<unsigned char>(bytes[i + k]) : 0;
      group = (group << 8) | byte;
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // With n bytes available, n + 1 characters carry data: the single byte 0x4D gives indexes 19
      // and 16, hence "TQ==".
      encoded += k <= available ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return encoded;
}

}  // namespace brovanthe::pages
