/*
 * Checks the colour parser on its own, then whole commands applied to a ColorOverrides, in which
 * an entry without a colour is nullopt. Commands are passed as bare text, without the escape
 * sequence around them.
 */
#include "terminal_core/emulator_model/osc_color_command.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(ParseColorSpecTest, ReadsTheX11Forms) {
  struct Case {
    const char* color_text;
    std::optional<Rgb> expected;
  };
  // The two forms scale differently. After rgb: a component is a fraction of its largest value, so
  // 8 of f becomes 136 and 800 of fff rounds to 128. After # the digits are the high bits, so f
  // becomes 240 and 888 keeps its top eight bits, 136.
  const Case cases[] = {
      {"rgb:ff/00/80", Rgb{255, 0, 128}},
      {"rgb:f/0/8", Rgb{255, 0, 136}},
      {"rgb:fff/000/800", Rgb{255, 0, 128}},
      {"rgb:ffff/0000/8000", Rgb{255, 0, 128}},
      {"RGB:FF/a0/0B", Rgb{255, 160, 11}},
      {"#f08", Rgb{240, 0, 128}},
      {"#ff0080", Rgb{255, 0, 128}},
      {"#fff000888", Rgb{255, 0, 136}},
      {"#123456789abc", Rgb{0x12, 0x56, 0x9a}},
      {"rgb:ff/00", std::nullopt},
      {"rgb:ff/00/00/00", std::nullopt},
      {"rgb:fffff/0/0", std::nullopt},
      {"rgb:gg/0/0", std::nullopt},
      {"rgb:/0/0", std::nullopt},
      {"#12", std::nullopt},
      {"#12345", std::nullopt},
      {"#ggg", std::nullopt},
      {"red", std::nullopt},
      {"", std::nullopt},
      {"?", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_color_spec(c.color_text), c.expected) << c.color_text;
}

TEST(ApplyOscColorCommandTest, RecognisesOnlyColourCommands) {
  struct Case {
    const char* command;
    bool recognised;
  };
  const Case cases[] = {
      {"4;1;#fff", true},   {"10;#fff", true},     {"104", true}, {"112", true},  {"0;title", false},
      {"52;c;aGk=", false}, {"7;file:///", false}, {"", false},   {"x;4", false}, {"113", false},
  };
  for (const Case& c : cases) {
    ColorOverrides overrides{};
    EXPECT_EQ(apply_osc_color_command(c.command, overrides), c.recognised) << c.command;
  }
}

TEST(ApplyOscColorCommandTest, BadEntriesAreSkippedAndTheRestApplied) {
  ColorOverrides overrides{};
  // Read as pairs: 256 is past the palette, bogus is no colour, x is no index, 3 gets #00f, and
  // the final 5 has no colour to go with it.
  EXPECT_TRUE(apply_osc_color_command("4;256;#fff;1;bogus;x;#fff;3;#00f;5", overrides));
  EXPECT_EQ(overrides[1], std::nullopt);
  EXPECT_EQ(overrides[3], (Rgb{0, 0, 240}));
  // With the one expected change removed, comparing the whole set shows that no other entry was
  // touched.
  overrides[3].reset();
  EXPECT_EQ(overrides, ColorOverrides{});
}

TEST(ApplyOscColorCommandTest, DynamicColoursStopAtTheCursorColour) {
  ColorOverrides overrides{};
  // The first colour goes to the cursor and the two after it are dropped, yet the command still
  // counts as recognised.
  EXPECT_TRUE(apply_osc_color_command("12;#111;#222;#333", overrides));
  EXPECT_EQ(overrides[named_color::kCursor], (Rgb{16, 16, 16}));
  EXPECT_EQ(overrides[named_color::kCursor + 1], std::nullopt);
}

}  // namespace
}  // namespace brovanthe
