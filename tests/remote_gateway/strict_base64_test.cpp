/*
 * Holds the decoder to exactly one accepted text for each byte string. Round trips through Beast's
 * encoder cover the lengths and byte values, fixed pairs do not depend on that encoder, and the
 * last test lists near misses that must fail.
 */
#include "remote_gateway/strict_base64.h"

#include <gtest/gtest.h>

#include <boost/beast/core/detail/base64.hpp>
#include <string>
#include <string_view>

namespace brovanthe {
namespace {

// An independent encoder to check the decoder against.
std::string beast_encode(std::string_view bytes) {
  std::string text(boost::beast::detail::base64::encoded_size(bytes.size()), '\0');
  text.resize(boost::beast::detail::base64::encode(text.data(), bytes.data(), bytes.size()));
  return text;
}

TEST(StrictBase64Test, DecodesEveryLengthAndByteValueLikeAnIndependentEncoder) {
  std::string bytes;
  for (int length = 0; length <= 260; ++length) {
    const auto decoded = decode_strict_base64(beast_encode(bytes));
    ASSERT_TRUE(decoded) << "length " << length << ": " << decoded.error().chain();
    ASSERT_EQ(*decoded, bytes) << "length " << length;
    // Runs after the check, so the first round decodes the empty string. The step of 7 shares no
    // factor with 256, so the first 256 bytes added take every value once: 255, 248, down to 3,
    // then -4, which becomes 252.
    bytes.push_back(static_cast<char>(255 - length * 7));
  }
}

TEST(StrictBase64Test, AcceptsTheRfcVectors) {
  struct Case {
    std::string_view text;
    std::string_view bytes;
  };
  const Case cases[] = {{"", ""},
                        {"Zg==", "f"},
                        {"Zm8=", "fo"},
                        {"Zm9v", "foo"},
                        {"Zm9vYg==", "foob"},
                        {"Zm9vYmFy", "foobar"},
                        {"+/+/", "\xFB\xFF\xBF"}};
  for (const auto& c : cases) {
    const auto decoded = decode_strict_base64(c.text);
    ASSERT_TRUE(decoded) << c.text << ": " << decoded.error().chain();
    EXPECT_EQ(*decoded, c.bytes) << c.text;
  }
}

TEST(StrictBase64Test, RefusesEverythingButTheCanonicalForm) {
  struct Case {
    std::string_view what;
    std::string_view text;
  };
  // "Zh==" differs from "Zg==" only in the low four bits of its second character, which belong to
  // no byte; a lenient decoder would return "f" for both. The NUL case gives its length because a
  // view made from the bare literal would end before the NUL.
  const Case cases[] = {
      {"missing padding", "Zg"},
      {"half the padding", "Zg="},
      {"padding where no byte is missing", "Zm9v===="},
      {"three padding characters", "Z==="},
      {"padding inside", "Zg==Zg=="},
      {"padding before data", "=Zm9"},
      {"non-zero bits after one byte", "Zh=="},
      {"non-zero bits after two bytes", "Zm9="},
      {"line feed inside", "Zm9v\nYmFy"},
      {"carriage return and line feed inside", "Zm9v\r\nYmFy"},
      {"space inside", "Zm9v YmFy"},
      {"surrounding space (trimming is the caller's)", " Zm9v"},
      {"URL-safe alphabet", "-_-_"},
      {"data URL prefix", "data:image/jpeg;base64,/9j/"},
      {"non-ASCII byte", "Zm9\xC3\xA9"},
      {"NUL byte", std::string_view("Zm9\0", 4)},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_strict_base64(c.text);
    EXPECT_FALSE(decoded) << c.what;
  }
}

}  // namespace
}  // namespace brovanthe
