/*
 * Looks up a table of code points and compares the columns each takes with the expected count: 0
 * for one that adds no column of its own, 1 for a narrow character, 2 for a wide one.
 */
#include "terminal_core/emulator_model/code_point_width.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

// Both ends of ranges, marks inside wide ranges, and characters between ranges.
TEST(CodePointWidthTest, TellsMarksWideAndNarrowCharactersApart) {
  struct Case {
    char32_t code_point;
    int width;
  };
  // Neighbours pin a boundary from both sides: 0x115F is still wide, while 0x1160 right after it
  // is narrow.
  const Case cases[] = {
      {U'a', 1},    {0x00E9, 1},  {0x02FF, 1},  {0x0300, 0},  {0x036F, 0},  {0x0370, 1},  {0x0CBC, 0},
      {0x0CBD, 1},  {0x0E31, 0},  {0x10FF, 1},  {0x1100, 2},  {0x115F, 2},  {0x1160, 1},  {0x200B, 0},
      {0x2603, 1},  {0x26A0, 1},  {0x2705, 2},  {0x3000, 2},  {0x302A, 0},  {0x3042, 2},  {0x3099, 0},
      {0x4E00, 2},  {0x4E2D, 2},  {0x9FFF, 2},  {0xA000, 2},  {0xA4CF, 2},  {0xA4D0, 1},  {0xFE0F, 0},
      {0xFF01, 2},  {0xFF61, 1},  {0x1F3FB, 0}, {0x1F600, 2}, {0x1F680, 2}, {0x1FB00, 1}, {0x20000, 2},
      {0xE0100, 0}, {0xE01EF, 0}, {0xE01F0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(code_point_width(c.code_point), c.width)
        << std::hex << "U+" << static_cast<unsigned>(c.code_point);
}

}  // namespace
}  // namespace brovanthe
