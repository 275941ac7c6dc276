/*
 * Checks the embedded page assets and the filling of their title, favicon and mark placeholders.
 * The two logos are spelled out here as independent copies, first compared with the embedded ones
 * and then used to judge rendered pages. A favicon is judged by decoding its Base64 data back to
 * bytes, so the small decoder below is part of the check. Tests on embedded pages see the raw
 * templates, and tests on served pages see them filled.
 */
#include "pages/page_template.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "pages/desktop_page.h"
#include "pages/page_assets.h"
#include "pages/page_replies.h"
#include "test_support/count_of.h"

namespace brovanthe::pages {
namespace {

// Must match the asset to the byte, the final line feed included, because the decoded favicon is
// compared with it too.
constexpr std::string_view kServerLogo =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\" role=\"img\" aria-label=\"server "
    "logo\">\n"
    "  <rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"12\" fill=\"#0b1823\" stroke=\"#7dbeff\" "
    "stroke-opacity=\".35\" stroke-width=\"2\"/>\n"
    "  <rect x=\"18\" y=\"12\" width=\"28\" height=\"40\" rx=\"7\" fill=\"none\" stroke=\"#5ccbff\" "
    "stroke-width=\"3\"/>\n"
    "  <rect x=\"23\" y=\"18\" width=\"18\" height=\"6\" rx=\"3\" fill=\"#7be0ff\"/>\n"
    "  <rect x=\"23\" y=\"29\" width=\"18\" height=\"6\" rx=\"3\" fill=\"#5ccbff\"/>\n"
    "  <rect x=\"23\" y=\"40\" width=\"18\" height=\"6\" rx=\"3\" fill=\"#9bf4ff\"/>\n"
    "  <circle cx=\"47\" cy=\"18\" r=\"3\" fill=\"#7be0ff\"/>\n"
    "</svg>\n";

constexpr std::string_view kClientLogo =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\" role=\"img\" aria-label=\"client "
    "logo\">\n"
    "  <rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"12\" fill=\"#0b1823\" stroke=\"#7dbeff\" "
    "stroke-opacity=\".35\" stroke-width=\"2\"/>\n"
    "  <rect x=\"15\" y=\"15\" width=\"34\" height=\"26\" rx=\"5\" fill=\"none\" stroke=\"#5ccbff\" "
    "stroke-width=\"3\"/>\n"
    "  <path d=\"M24 49h16\" stroke=\"#9bf4ff\" stroke-width=\"4\" stroke-linecap=\"round\"/>\n"
    "  <path d=\"M32 41v8\" stroke=\"#7be0ff\" stroke-width=\"4\" stroke-linecap=\"round\"/>\n"
    "  <path d=\"M23 28h18\" stroke=\"#7be0ff\" stroke-width=\"4\" stroke-linecap=\"round\"/>\n"
    "</svg>\n";

using test_support::count_of;

// Strict decoding: anything outside the alphabet or misplaced padding fails the test.
std::string base64_decode(std::string_view text) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // This function returns a value, so it can use only the EXPECT macros: the ASSERT ones need a
  // void function. A failed check is recorded and decoding goes on.
  EXPECT_EQ(text.size() % 4, 0u) << text;
  std::string bytes;
  // Holds the bits read so far. Older ones may shift out at the top, as only the lowest few are
  // still needed.
  unsigned group = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      // The first padding sign has to be in one of the last two places.
      EXPECT_GE(i + 2, text.size()) << "padding inside: " << text;
      break;
    }
    const std::size_t value = kAlphabet.find(text[i]);
    EXPECT_NE(value, std::string_view::npos) << "not Base64: " << text[i];
    group = (group << 6) | static_cast<unsigned>(value);
    bits += 6;
    // For "TW", 19 and 22 make 1238 in 12 bits; shifting right by the 4 bits left over gives 77,
    // the letter M.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

// Gives an empty string when the page has no such link, which then fails the comparison with a
// logo.
std::string favicon_of(std::string_view page) {
  constexpr std::string_view kPrefix = "href=\"data:image/svg+xml;base64,";
  const std::size_t start = page.find(kPrefix);
  if (start == std::string_view::npos) return "";
  const std::size_t data = start + kPrefix.size();
  // Base64 has no quote sign, so the first quote after the prefix ends the data.
  return base64_decode(page.substr(data, page.find('"', data) - data));
}

// Owns its page text but only views the logo, which is fine for the constants above.
struct PageCase {
  const char* name;
  std::string page;
  std::string_view logo;
};

// The desktop page appears twice because it can be made in two ways, as a served reply and
// directly with a gateway base.
std::vector<PageCase> all_pages() {
  return {
      {"control page", serve_control_page(std::nullopt).body, kClientLogo},
      {"desktop page", serve_desktop_page(std::nullopt).body, kServerLogo},
      {"window's desktop page", desktop_page_html("http://127.0.0.1:8787", std::nullopt), kServerLogo},
  };
}

TEST(PageAssets, LogosAreCarriedByteForByte) {
  EXPECT_EQ(embedded::server_logo_svg(), kServerLogo);
  EXPECT_EQ(embedded::client_logo_svg(), kClientLogo);
  // The sizes guard the copies above as well: an edit made to both asset and copy would still fail
  // here.
  EXPECT_EQ(embedded::server_logo_svg().size(), 580u);
  EXPECT_EQ(embedded::client_logo_svg().size(), 569u);
}

TEST(PageAssets, DesktopPageHasByteOrderMarkAndOneHeadEnd) {
  const std::string_view page = embedded::desktop_page_html();
  EXPECT_TRUE(page.starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(count_of(page, "</head>"), 1u);
  EXPECT_EQ(count_of(page, "__APP_TITLE__"), 1u);
  EXPECT_EQ(count_of(page, "__APP_FAVICON__"), 1u);
  // The desktop template has no place for the inline mark; only its title and favicon are filled
  // in.
  EXPECT_EQ(count_of(page, "__APP_MARK__"), 0u);
}

// The pages are built from several sources (cmake/inline_page.cmake); each must still arrive as one
// document that fetches nothing else.
TEST(PageAssets, PagesAreOneDocumentEach) {
  const std::pair<const char*, std::string_view> pages[] = {
      {"control page", embedded::control_page_html()},
      {"desktop page", embedded::desktop_page_html()},
  };
  for (const auto& [name, page] : pages) {
    // A remaining include marker would mean that a source was never put in place.
    EXPECT_EQ(count_of(page, "<!--#include"), 0u) << name;
    EXPECT_EQ(count_of(page, "<script src"), 0u) << name;
    EXPECT_EQ(count_of(page, "rel=\"stylesheet\""), 0u) << name;
  }
  const std::string_view control = embedded::control_page_html();
  // Counted in the raw template; the served control page gains one more script element.
  EXPECT_EQ(count_of(control, "<style>"), 1u);
  EXPECT_EQ(count_of(control, "<script>"), 1u);
}

TEST(RenderPageTemplate, LeavesNoPlaceholderAndFaviconDecodesToTheLogo) {
  for (const PageCase& c : all_pages()) {
    EXPECT_EQ(c.page.find("__APP_"), std::string::npos) << c.name;
    EXPECT_EQ(favicon_of(c.page), c.logo) << c.name;
    EXPECT_NE(c.page.find("<title>Norvik</title>"), std::string::npos) << c.name;
  }
}

TEST(RenderPageTemplate, ControlPageHasTitleTwiceAndTheClassedMark) {
  const std::string page = serve_control_page(std::nullopt).body;
  // Once in the title element and once in the heading, so any further use of the name in the page
  // breaks this count.
  EXPECT_EQ(count_of(page, "Norvik"), 2u);
  EXPECT_NE(page.find("<h1>Norvik</h1>"), std::string::npos);

  std::string mark(kClientLogo);
  // Inserting at offset 5, just after "<svg ", makes class the first attribute and leaves the rest
  // of the logo as it was.
  mark.insert(std::string_view("<svg ").size(), "class=\"hero-logo\" ");
  EXPECT_TRUE(mark.starts_with("<svg class=\"hero-logo\" xmlns="));
  EXPECT_EQ(count_of(page, mark), 1u);
  EXPECT_EQ(count_of(page, "hero-logo\" xmlns"), 1u) << "only the mark carries the class";
}

TEST(RenderPageTemplate, FillsEveryOccurrenceWithTheChosenLogo) {
  // Repeats the title placeholder to show that replacement does not stop at the first match.
  const std::string rendered =
      render_page_template("__APP_TITLE__|__APP_TITLE__|__APP_FAVICON__|__APP_MARK__", PageLogo::Server);
  EXPECT_TRUE(rendered.starts_with("Norvik|Norvik|data:image/svg+xml;base64,"));
  // Only the first line of the logo changes, so it is written out here and the rest is taken from
  // the constant after its first line feed.
  EXPECT_TRUE(
      rendered.ends_with("|<svg class=\"hero-logo\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 "
                         "64\" role=\"img\" aria-label=\"server logo\">\n" +
                         std::string(kServerLogo.substr(kServerLogo.find('\n') + 1))));
}

}  // namespace
}  // namespace brovanthe::pages
