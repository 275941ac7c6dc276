/*
 * Stamps fixed bytes to compare exact UUID text, then draws random ids, where only form and
 * distinctness can be checked.
 */
#include "platform/random_id.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace brovanthe::platform {
namespace {

// Whatever the bytes, they read as a version 4 UUID and keep the rest of them.
TEST(RandomIdTest, RandomBytesAreStampedVersionFour) {
  // For 0x5a, byte 6 becomes 4a and byte 8 becomes 9a: the top bits 01 turn into 10 and the low
  // six stay.
  struct Case {
    std::uint8_t fill;
    const char* text;
  };
  const Case cases[] = {
      {0x00, "00000000-0000-4000-8000-000000000000"},
      {0xff, "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {0x5a, "5a5a5a5a-5a5a-4a5a-9a5a-5a5a5a5a5a5a"},
  };
  for (const Case& c : cases) {
    Uuid bytes;
    bytes.fill(c.fill);
    EXPECT_EQ(uuid_text(version_four_uuid(bytes)), c.text) << int{c.fill};
  }
}

TEST(RandomIdTest, RandomIdsAreDistinctVersionFourUuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = random_id();
    ASSERT_EQ(text.size(), 36u) << text;
    EXPECT_EQ(text[14], '4') << text;
    // The top two bits 10 leave only these four digits.
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
}

}  // namespace
}  // namespace brovanthe::platform
