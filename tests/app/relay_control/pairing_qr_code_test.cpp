/*
 * Checks the path from a pairing link to the image shown for it: the text is encoded to a grid of
 * modules, the grid is drawn as an SVG document, and the SVG is wrapped in a base64 data URL. The
 * first tests pin the drawing and the encoding separately, including the size limit. The later
 * ones compare the whole path with its stages and, where the tools exist, with what a scanner
 * reads.
 */
#include "app/relay_control/pairing_qr_code.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/base64.h"
#include "platform/captured_run.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kDataUrlPrefix = "data:image/svg+xml;base64,";

// Undoes the last stage of the path. The prefix check does not stop the test, so a URL shorter
// than the prefix, such as the empty one for an overlong link, makes substr throw.
std::string svg_of(const std::string& data_url) {
  EXPECT_TRUE(data_url.starts_with(kDataUrlPrefix)) << data_url;
  return decode_strict_base64(std::string_view(data_url).substr(kDataUrlPrefix.size())).value();
}

TEST(PairingQrCode, SvgHasAQuietZoneAndOneRectanglePerDarkModuleInRowOrder) {
  // Modules are stored row by row, so the false at index 1 is column 1 of row 0 and gets no
  // rectangle. The margin of 4 modules moves index 3 to x=5, y=5 and makes the view box 4 + 2 + 4
  // = 10 wide.
  const QrModules modules{2, {true, false, true, true}};
  EXPECT_EQ(qr_svg_document(modules),
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" shape-rendering="crispEdges">)"
            R"(<rect width="100%" height="100%" fill="#fff"/>)"
            R"(<rect x="4" y="4" width="1" height="1" fill="#000"/>)"
            R"(<rect x="4" y="5" width="1" height="1" fill="#000"/>)"
            R"(<rect x="5" y="5" width="1" height="1" fill="#000"/>)"
            "</svg>");
}

TEST(PairingQrCode, PicksTheSmallestVersionThatHoldsTheTextAtLevelM) {
  // Level M holds 14 bytes in version 1 (L would hold 17, Q only 11) and 26 in version 2.
  const struct {
    std::string text;
    // A QR code of version v is 17 + 4v modules wide: 21 is version 1, 25 is version 2, 29 is
    // version 3, and 177 is version 40, the largest there is.
    std::size_t width;
  } cases[] = {
      {std::string(14, 'x'), 21},
      {std::string(15, 'x'), 25},
      {std::string(26, 'x'), 25},
      {std::string(27, 'x'), 29},
      // Digits are packed in numeric mode: 34 fit version 1.
      {std::string(34, '7'), 21},
      {std::string(2331, 'x'), 177},
  };
  for (const auto& c : cases) {
    const auto modules = encode_qr_level_m(c.text);
    ASSERT_TRUE(modules) << c.text.size();
    EXPECT_EQ(modules->width, c.width) << c.text;
    EXPECT_EQ(modules->dark.size(), c.width * c.width);
  }
}

TEST(PairingQrCode, ALinkTooLongForAnyVersionGivesNoImage) {
  // One byte more than the 2331 that still fit version 40 above. The encoder gives no modules, and
  // the data URL is then an empty string.
  EXPECT_FALSE(encode_qr_level_m(std::string(2332, 'x')));
  EXPECT_EQ(pairing_qr_data_url(std::string(2332, 'x')), "");
}

TEST(PairingQrCode, DataUrlHoldsTheSvgOfTheCodeWithTheFinderPatternInTheCorner) {
  const std::string link = "agent-relay://bind?base_url=http%3A%2F%2F127.0.0.1&bind_code=ABC123";
  const std::string svg = svg_of(pairing_qr_data_url(link));
  const auto modules = encode_qr_level_m(link).value();
  EXPECT_EQ(svg, qr_svg_document(modules));
  // The 8 is the margin of 4 modules on both sides. The corner module of a finder pattern is dark,
  // so the first rectangle has to be at 4,4.
  const std::string size = std::to_string(modules.width + 8);
  EXPECT_TRUE(
      svg.starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" + size + " " + size +
                      R"(" shape-rendering="crispEdges"><rect width="100%" height="100%" fill="#fff"/>)"
                      R"(<rect x="4" y="4" width="1" height="1" fill="#000"/>)"))
      << svg.substr(0, 200);
}

// Renders the SVG to pixels and reads the code back with a real scanner, when both tools are there
// (librsvg2-bin and zbar-tools; the setup script installs them).
TEST(PairingQrCode, AScannerReadsThePairingLinkBack) {
  test_support::TempDir dir;
  const std::string link =
      "agent-relay://bind?base_url=https%3A%2F%2Frelay.example.com&bind_code=Q7-4d2&host_device_id=host%3A"
      "0b6c2f9e-1a44-4c55-9d1e-8e2f3a4b5c6d";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before rsvg-convert reads it.
  std::ofstream(dir.path() / "code.svg") << svg_of(pairing_qr_data_url(link));

  const auto rendered =
      platform::run_and_capture({"rsvg-convert",
                                 {"-w", "600", "-b", "white", "-o", (dir.path() / "code.png").string(),
                                  (dir.path() / "code.svg").string()},
                                 {}},
                                60s);
  // A run that gives no result skips the test, whereas a tool that ran and exited with a code
  // other than 0 fails it.
  if (!rendered) GTEST_SKIP() << "rsvg-convert is not installed: " << rendered.error().chain();
  ASSERT_EQ(rendered->exit_code, 0) << rendered->standard_error;

  const auto scanned = platform::run_and_capture(
      {"zbarimg", {"--quiet", "--raw", (dir.path() / "code.png").string()}, {}}, 60s);
  if (!scanned) GTEST_SKIP() << "zbarimg is not installed: " << scanned.error().chain();
  ASSERT_EQ(scanned->exit_code, 0) << scanned->standard_error;
  // With --raw, zbarimg prints the bare text without the symbol type, and ends it with a newline.
  EXPECT_EQ(scanned->standard_output, link + "\n");
}

}  // namespace
}  // namespace brovanthe
