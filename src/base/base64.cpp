/*
 * Converts between bytes and Base64 by shifting bits through a 32-bit integer. The decoder's
 * lookup table is built at compile time from the encoder's alphabet, so the two cannot disagree.
 * Decoding checks length, padding, characters and leftover bits in turn, and stops at the first
 * error.
 */
#include "base/base64.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

namespace brovanthe {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Cannot clash with a real value, since those end at 63.
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_sextet_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  for (std::size_t value = 0; value < kAlphabet.size(); ++value) {
    table[static_cast<unsigned char>(kAlphabet[value])] = static_cast<std::uint8_t>(value);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kSextets = make_sextet_table();

}  // namespace

std::string encode_base64(std::string_view bytes) {
  std::string encoded;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t available = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t byte = k < available ? static_cast<unsigned char>(bytes[i + k]) : 0;
      group = (group << 8) | byte;
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // n bytes fill n + 1 characters and the rest is padding: "M" (0x4D) gives the values 19 and
      // 16, hence "TQ==".
      encoded += k <= available ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return encoded;
}

// Library decoders (OpenSSL's EVP_DecodeBlock, Beast's internal one) skip white space or stop
// quietly at a bad character, so they would need this whole check in front of them anyway; the
// check already yields every sextet, which leaves only the shifting below to do.
Result<std::string> decode_strict_base64(std::string_view text) {
  if (text.size() % 4 != 0) {
    return Error(fmt::format("base64 length {} is not a multiple of 4", text.size()));
  }
  std::size_t padding = 0;
  // At most two "=" are removed. In "A===" one stays in the data and is refused at offset 1.
  if (text.size() >= 2 && text.substr(text.size() - 2) == "==") {
    padding = 2;
  } else if (!text.empty() && text.back() == '=') {
    padding = 1;
  }
  const std::string_view data = text.substr(0, text.size() - padding);

  std::string bytes;
  bytes.reserve(data.size() / 4 * 3 + 2);
  std::uint32_t pending = 0;
  int pending_bits = 0;
  for (std::size_t offset = 0; offset < data.size(); ++offset) {
    const auto character = static_cast<unsigned char>(data[offset]);
    const std::uint8_t sextet = kSextets[character];
    if (sextet == kNotInAlphabet) {
      return Error(fmt::format("invalid base64 character 0x{:02X} at offset {}", character, offset));
    }
    // Bits already used are not cleared; they shift out at the top, and the mask below ignores
    // them.
    pending = (pending << 6) | sextet;
    pending_bits += 6;
    if (pending_bits >= 8) {
      pending_bits -= 8;
      bytes.push_back(static_cast<char>((pending >> pending_bits) & 0xFF));
    }
  }
  // One "=" leaves 2 unused bits and two leave 4. "TQ==" passes, but "TR==" ends in the bits 0001
  // and is refused, though both would give the byte 0x4D.
  if ((pending & ((1U << pending_bits) - 1)) != 0) {
    return Error("base64 text has non-zero bits after its last byte");
  }
  return bytes;
}

}  // namespace brovanthe
