#include "remote_gateway/core/message_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace brovanthe {
namespace {

// A code as it goes on the wire, extra bits included, low bit first.
struct WireCode {
  std::uint32_t bits = 0;
  std::uint32_t length = 0;
};

// Deflate sends Huffman codes high bit first into a stream filled low bit first.
constexpr std::uint32_t reversed(std::uint32_t code, std::uint32_t length) {
  std::uint32_t result = 0;
  for (std::uint32_t bit = 0; bit < length; ++bit) result |= ((code >> bit) & 1u) << (length - 1 - bit);
  return result;
}

// The fixed literal/length code of RFC 1951, 3.2.6.
constexpr WireCode fixed_symbol(std::uint32_t symbol) {
  if (symbol < 144) return {reversed(0x30 + symbol, 8), 8};
  if (symbol < 256) return {reversed(0x190 + symbol - 144, 9), 9};
  if (symbol < 280) return {reversed(symbol - 256, 7), 7};
  return {reversed(0xC0 + symbol - 280, 8), 8};
}

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;

struct FixedCodes {
  std::array<WireCode, 256> literals{};
  std::array<WireCode, kMaxMatch + 1> lengths{};  // by match length
  std::array<WireCode, kMessageDeflateWindow + 1> distances{};
  WireCode end_of_block{};
};

constexpr FixedCodes make_fixed_codes() {
  FixedCodes codes;
  for (std::uint32_t byte = 0; byte < 256; ++byte) codes.literals[byte] = fixed_symbol(byte);
  codes.end_of_block = fixed_symbol(256);

  constexpr std::array<std::uint32_t, 29> length_base = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                         15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                         67, 83, 99, 115, 131, 163, 195, 227, 258};
  for (std::uint32_t index = 0; index < length_base.size(); ++index) {
    const std::uint32_t extra = index < 8 || index == 28 ? 0 : (index - 4) / 4;
    const std::uint32_t last = index == 28 ? 258 : length_base[index + 1] - 1;
    const WireCode symbol = fixed_symbol(257 + index);
    for (std::uint32_t length = length_base[index]; length <= last; ++length) {
      codes.lengths[length] = {symbol.bits | (length - length_base[index]) << symbol.length,
                               symbol.length + extra};
    }
  }

  constexpr std::array<std::uint32_t, 18> distance_base = {1,  2,  3,  4,  5,  7,   9,   13,  17,
                                                           25, 33, 49, 65, 97, 129, 193, 257, 385};
  for (std::uint32_t index = 0; index < distance_base.size(); ++index) {
    const std::uint32_t extra = index < 4 ? 0 : (index - 2) / 2;
    const std::uint32_t last = index == 17 ? kMessageDeflateWindow : distance_base[index + 1] - 1;
    for (std::uint32_t distance = distance_base[index]; distance <= last; ++distance) {
      codes.distances[distance] = {reversed(index, 5) | (distance - distance_base[index]) << 5, 5 + extra};
    }
  }
  return codes;
}

constexpr FixedCodes kCodes = make_fixed_codes();

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}

  void put(WireCode code) {
    pending_ |= std::uint64_t{code.bits} << count_;
    count_ += code.length;
    if (count_ >= 32) {
      const char bytes[4] = {static_cast<char>(pending_), static_cast<char>(pending_ >> 8),
                             static_cast<char>(pending_ >> 16), static_cast<char>(pending_ >> 24)};
      out_.append(bytes, sizeof bytes);
      pending_ >>= 32;
      count_ -= 32;
    }
  }

  // Pads the last byte with zeros.
  void finish() {
    for (; count_ > 0; count_ -= std::min<std::uint32_t>(count_, 8), pending_ >>= 8)
      out_.push_back(static_cast<char>(pending_));
  }

 private:
  std::string& out_;
  std::uint64_t pending_ = 0;
  std::uint32_t count_ = 0;
};

// How many bytes from `here` on repeat those from `earlier` on, up to `limit`.
std::size_t common_length(const unsigned char* earlier, const unsigned char* here, std::size_t limit) {
  std::size_t length = 0;
  for (; length + 8 <= limit; length += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, earlier + length, 8);
    std::memcpy(&b, here + length, 8);
    if (a != b) return length + std::countr_zero(a ^ b) / 8;
  }
  while (length < limit && earlier[length] == here[length]) ++length;
  return length;
}

constexpr int kHashBits = 12;
// Inside a match only every so many positions are remembered: a later lookup
// still finds one of them within a few bytes, at a fraction of the cost.
constexpr std::size_t kHashStride = 8;
// A byte that breaks a repeat which goes on right after it (a cell's own
// character) is sent alone when the repeat then runs at least this far.
constexpr std::size_t kRepeatAfterOneByte = 8;

std::uint32_t hash_at(const unsigned char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, 4);
  return (word * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

std::string deflate_message(std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::string out;
  out.reserve(size / 8 + 16);
  BitWriter bits(out);
  bits.put({0b010, 3});  // not the last block; fixed Huffman codes

  // Positions + 1 of earlier 4-byte sequences by hash; 0 for none.
  std::array<std::size_t, 1 << kHashBits> seen{};
  std::size_t position = 0;
  std::size_t last_distance = 0;
  const auto send_literal = [&] { bits.put(kCodes.literals[data[position++]]); };

  while (position + 4 <= size) {
    const std::size_t limit = std::min(kMaxMatch, size - position);
    std::size_t length = 0;
    std::size_t distance = last_distance;
    if (distance != 0) length = common_length(data + position - distance, data + position, limit);
    if (length < kMinMatch && distance != 0 && limit > kRepeatAfterOneByte &&
        common_length(data + position + 1 - distance, data + position + 1, kRepeatAfterOneByte) ==
            kRepeatAfterOneByte) {
      send_literal();
      continue;
    }
    if (length < 4) {
      std::size_t& slot = seen[hash_at(data + position)];
      if (slot != 0 && position - (slot - 1) <= kMessageDeflateWindow) {
        const std::size_t candidate = slot - 1;
        const std::size_t found = common_length(data + candidate, data + position, limit);
        if (found >= 4 && found > length) {
          length = found;
          distance = position - candidate;
        }
      }
      slot = position + 1;
    }
    if (length < kMinMatch) {
      send_literal();
      continue;
    }
    bits.put(kCodes.lengths[length]);
    bits.put(kCodes.distances[distance]);
    last_distance = distance;
    for (std::size_t at = position + kHashStride; at < position + length && at + 4 <= size; at += kHashStride)
      seen[hash_at(data + at)] = at + 1;
    position += length;
  }
  while (position < size) send_literal();

  bits.put(kCodes.end_of_block);
  bits.put({0b000, 3});  // the sync flush's empty stored block, whose length fields are left off
  bits.finish();
  return out;
}

}  // namespace brovanthe
