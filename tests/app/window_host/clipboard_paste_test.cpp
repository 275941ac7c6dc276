/*
 * Checks how clipboard content becomes a paste: the text passes through, and an RGBA image becomes
 * a JPEG in base64. The good cases undo both encodings, base64 first and then JPEG, and compare
 * colours within a tolerance because JPEG is lossy. The refusals compare the error message, which
 * tells a bad buffer layout from a failed encoding.
 */
#include "app/window_host/clipboard_paste.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <limits>
#include <memory>

#include "base/base64.h"

namespace brovanthe {
namespace {

using platform::ClipboardContent;
using platform::ClipboardImage;

struct DecodedJpeg {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

DecodedJpeg decode(const std::string& jpeg) {
  // The deleter frees the decompressor on any way out of the function.
  std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
  DecodedJpeg out;
  int subsampling = 0;
  int colourspace = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
  EXPECT_EQ(tjDecompressHeader3(decoder.get(), bytes, jpeg.size(), &out.width, &out.height, &subsampling,
                                &colourspace),
            0);
  // The buffer can be sized only once the header has given the dimensions. The pitch of 0 below
  // means rows packed at width * 3 bytes, which the tests' pixel indexing relies on.
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  EXPECT_EQ(
      tjDecompress2(decoder.get(), bytes, jpeg.size(), out.rgb.data(), out.width, 0, out.height, TJPF_RGB, 0),
      0);
  return out;
}

// Four flat quadrants, so that the colours survive JPEG's blocks nearly unchanged.
ClipboardImage quadrants(std::uint32_t side) {
  // Red tells left from right and green top from bottom, while blue is high only at the bottom
  // right, so a flipped image or swapped channels would miss the probes.
  ClipboardImage image{side, side, {}};
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const bool right = x >= side / 2;
      const bool bottom = y >= side / 2;
      // Alpha varies, and must not matter.
      image.rgba.insert(image.rgba.end(), {std::uint8_t(right ? 240 : 10), std::uint8_t(bottom ? 200 : 30),
                                           std::uint8_t(right && bottom ? 250 : 60), std::uint8_t(x * 7)});
    }
  }
  return image;
}

TEST(ClipboardPaste, AnImageBecomesAJpegOfItsColoursInBase64) {
  auto paste = read_clipboard_for_paste("s", {"caption", quadrants(64)});
  ASSERT_TRUE(paste) << paste.error().chain();
  EXPECT_EQ(paste->session_id, "s");
  EXPECT_EQ(paste->text, "caption");
  ASSERT_TRUE(paste->jpg_base64);
  auto jpeg = decode_strict_base64(*paste->jpg_base64);
  ASSERT_TRUE(jpeg) << jpeg.error().chain();
  const DecodedJpeg decoded = decode(*jpeg);
  // The probes index with a fixed width of 64, so a wrong size has to stop the test here.
  ASSERT_EQ(decoded.width, 64);
  ASSERT_EQ(decoded.height, 64);
  struct Probe {
    int x, y, red, green, blue;
  };
  // Each probe is at least 24 pixels from the colour boundaries at 32, clear of the blur JPEG
  // leaves there.
  for (const Probe& probe : {Probe{8, 8, 10, 30, 60}, Probe{56, 8, 240, 30, 60}, Probe{8, 56, 10, 200, 60},
                             Probe{56, 56, 240, 200, 250}}) {
    const std::uint8_t* pixel = &decoded.rgb[(probe.y * 64 + probe.x) * 3];
    EXPECT_NEAR(pixel[0], probe.red, 8) << probe.x << "," << probe.y;
    EXPECT_NEAR(pixel[1], probe.green, 8) << probe.x << "," << probe.y;
    EXPECT_NEAR(pixel[2], probe.blue, 8) << probe.x << "," << probe.y;
  }
}

TEST(ClipboardPaste, OnePixelIsEnoughAndExtraBytesAreNotRead) {
  // One pixel needs 4 bytes and gets 7. The absent text comes out as an empty string.
  auto paste = read_clipboard_for_paste("s", {std::nullopt, ClipboardImage{1, 1, {0, 128, 255, 0, 9, 9, 9}}});
  ASSERT_TRUE(paste) << paste.error().chain();
  EXPECT_EQ(paste->text, "");
  const DecodedJpeg decoded = decode(*decode_strict_base64(*paste->jpg_base64));
  EXPECT_EQ(decoded.width, 1);
  EXPECT_NEAR(decoded.rgb[1], 128, 8);
}

TEST(ClipboardPaste, RefusedImagesDeliverNothing) {
  struct Case {
    const char* name;
    ClipboardImage image;
    const char* message;
  };
  // The layout is judged before encoding. An image without pixels needs 0 bytes, so it passes that
  // check and fails in the encoder, as does the one 65536 wide, whose buffer is complete. The
  // short one has 23 bytes where 3 * 2 * 4 = 24 are needed, and the largest sides would need about
  // 2^66, more than 64 bits hold.
  const Case cases[] = {
      {"no pixels", {0, 0, {}}, "failed to encode clipboard image"},
      {"no rows", {5, 0, {}}, "failed to encode clipboard image"},
      {"one byte short",
       {3, 2, std::vector<std::uint8_t>(3 * 2 * 4 - 1)},
       "clipboard image layout is invalid"},
      {"size overflows",
       {std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max(), {}},
       "clipboard image layout is invalid"},
      {"wider than JPEG allows",
       {65536, 1, std::vector<std::uint8_t>(65536 * 4)},
       "failed to encode clipboard image"},
  };
  for (const Case& c : cases) {
    auto paste = read_clipboard_for_paste("s", {"text", c.image});
    ASSERT_FALSE(paste) << c.name;
    EXPECT_EQ(paste.error().message(), c.message) << c.name;
  }
}

TEST(ClipboardPaste, TheWarningFallbackIsAJsonString) {
  EXPECT_EQ(clipboard_warning_fallback(), "\"剪贴板读取失败\"");
  // Seven characters of 3 UTF-8 bytes each, plus the two quotes, make 23.
  EXPECT_EQ(clipboard_warning_fallback().size(), 23u);
}

}  // namespace
}  // namespace brovanthe
