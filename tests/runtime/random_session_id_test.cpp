/*
 * Draws a thousand session ids and checks their UUID version and variant digits and that none
 * repeats.
 */
#include "runtime/random_session_id.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace brovanthe {
namespace {

TEST(RandomSessionIdTest, RandomIdsAreDistinctVersionFourUuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = random_session_id().to_string();
    // In the 8-4-4-4-12 layout, index 14 starts the third group with the version, and index 19
    // starts the fourth, where the variant bits 10 allow only 8, 9, a or b.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
}

}  // namespace
}  // namespace brovanthe
