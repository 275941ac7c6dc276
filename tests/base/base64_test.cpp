/*
 * Checks base64 encoding and strict decoding from three sides: against a second encoder over many
 * lengths, against fixed pairs in both directions, and against malformed texts with their exact
 * error messages. Decoding returns a result that holds either bytes or an error, so each test
 * asserts which one it has before reading it.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <boost/beast/core/detail/base64.hpp>
#include <string>
#include <string_view>

namespace brovanthe {
namespace {

// An independent encoder to check both directions against.
std::string beast_encode(std::string_view bytes) {
  std::string text(boost::beast::detail::base64::encoded_size(bytes.size()), '\0');
  // encode reports how many characters it wrote, and the text is cut to that count.
  text.resize(boost::beast::detail::base64::encode(text.data(), bytes.data(), bytes.size()));
  return text;
}

TEST(Base64Test, EncodesAndDecodesEveryLengthAndByteValueLikeAnIndependentEncoder) {
  std::string bytes;
  for (int length = 0; length <= 260; ++length) {
    const std::string text = beast_encode(bytes);
    ASSERT_EQ(encode_base64(bytes), text) << "length " << length;
    const auto decoded = decode_strict_base64(text);
    ASSERT_TRUE(decoded) << "length " << length << ": " << decoded.error().chain();
    ASSERT_EQ(*decoded, bytes) << "length " << length;
    // The input grows by one byte a round, so all three remainders modulo 3, and thus every
    // padding form, come up. The step of 7 is odd, so the byte values 255, 248, 241 and so on,
    // wrapped to 8 bits, go through all 256 values before one repeats.
    bytes.push_back(static_cast<char>(255 - length * 7));
  }
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  // The vector with a zero byte needs its explicit length of 5, since a view made from a plain
  // literal would end at the zero.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xff\xfe\x00\x3e\x3f", 5), "//4APj8="},
      {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_base64(c.bytes), c.text) << "bytes: " << c.bytes;
    const auto decoded = decode_strict_base64(c.text);
    ASSERT_TRUE(decoded) << c.text << ": " << decoded.error().chain();
    EXPECT_EQ(*decoded, c.bytes) << c.text;
  }
}

TEST(Base64Test, DecodingRefusesEverythingButTheCanonicalForm) {
  struct Case {
    std::string_view what;
    std::string_view text;
    std::string_view message;
  };
  constexpr std::string_view kStrayBits = "base64 text has non-zero bits after its last byte";
  // The length is judged before the characters: the data URL prefix has a colon but is refused for
  // its 27 characters. Padding counts only at the end of the last group, so Zg==Zg== fails at
  // offset 2. In Zh==, h is 33 (100001): its top two bits finish the byte and the low four, 0001,
  // must be zero. In Zm9=, 9 is 61 (111101), whose low two bits, 01, are left over.
  const Case cases[] = {
      {"missing padding", "Zg", "base64 length 2 is not a multiple of 4"},
      {"half the padding", "Zg=", "base64 length 3 is not a multiple of 4"},
      {"padding where no byte is missing", "Zm9v====", "invalid base64 character 0x3D at offset 4"},
      {"three padding characters", "Z===", "invalid base64 character 0x3D at offset 1"},
      {"padding inside", "Zg==Zg==", "invalid base64 character 0x3D at offset 2"},
      {"padding before data", "=Zm9", "invalid base64 character 0x3D at offset 0"},
      {"non-zero bits after one byte", "Zh==", kStrayBits},
      {"non-zero bits after two bytes", "Zm9=", kStrayBits},
      {"line feed inside", "Zm9v\nYmFy", "base64 length 9 is not a multiple of 4"},
      {"line feed inside a whole group", "Zm9\nYmFy", "invalid base64 character 0x0A at offset 3"},
      {"carriage return and line feed inside", "Zm9v\r\nYmFy", "base64 length 10 is not a multiple of 4"},
      {"space inside", "Zm9v YmFy", "base64 length 9 is not a multiple of 4"},
      {"surrounding space (trimming is the caller's)", " Zm9v", "base64 length 5 is not a multiple of 4"},
      {"URL-safe alphabet", "-_-_", "invalid base64 character 0x2D at offset 0"},
      {"data URL prefix", "data:image/jpeg;base64,/9j/", "base64 length 27 is not a multiple of 4"},
      {"non-ASCII byte", "Zm9\xC3\xA9", "base64 length 5 is not a multiple of 4"},
      {"non-ASCII byte in a whole group", "Zm\xC3\xA9", "invalid base64 character 0xC3 at offset 2"},
      {"NUL byte", std::string_view("Zm9\0", 4), "invalid base64 character 0x00 at offset 3"},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_strict_base64(c.text);
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_EQ(decoded.error().message(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace brovanthe
