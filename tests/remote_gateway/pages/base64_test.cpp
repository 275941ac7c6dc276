/*
 * Compares base64_encode with known results for inputs that need no, one or two padding signs.
 */
#include "remote_gateway/pages/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace brovanthe::pages {
namespace {

TEST(Base64Encode, MatchesTheStandardVectors) {
  struct Case {
    std::string bytes;
    const char* expected;
  };
  // The last row states its length, 5, since a string made from the literal alone would end at the
  // zero byte.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00\x3e\x3f", 5), "//4APj8="},
  };
  for (const Case& c : cases) EXPECT_EQ(base64_encode(c.bytes), c.expected) << "bytes: " << c.bytes;
}

}  // namespace
}  // namespace brovanthe::pages
