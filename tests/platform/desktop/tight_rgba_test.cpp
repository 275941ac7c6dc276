/*
 * Checks the copying of pixel rows that may have padding between them into RGBA bytes without
 * gaps, and the layouts that are refused with no value.
 */
#include "platform/desktop/tight_rgba.h"

#include <gtest/gtest.h>

namespace brovanthe::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TightRgba, PaddedRowsOfThreeOrFourChannels) {
  struct Case {
    const char* name;
    Bytes pixels;
    std::size_t width, height, stride;
    int channels;
    std::optional<Bytes> expected;
  };
  // In "rgb padded" a row uses 2 * 3 = 6 of its 8 bytes, so the 0xEE bytes must not come through,
  // and each pixel gains an alpha of 255. The buffer holds 8 + 6 = 14 bytes: reading a full stride
  // for the last row would run past its end. Zero pixels give an empty result, not a refusal.
  const Case cases[] = {
      // Two RGB pixels a row, rows 8 bytes apart, the last row unpadded.
      {"rgb padded",
       {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12},
       2,
       2,
       8,
       3,
       Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
      {"rgba padded",
       {1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 5, 6, 7, 8},
       1,
       2,
       8,
       4,
       Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
      {"rgba tight", {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, 8, 4, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
      {"no pixels", {}, 0, 0, 0, 4, Bytes{}},
      {"two channels", {1, 2}, 1, 1, 2, 2, std::nullopt},
      {"stride shorter than a row", {1, 2, 3, 4, 5, 6}, 2, 1, 5, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tight_rgba(c.pixels.data(), c.width, c.height, c.stride, c.channels), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe::platform
