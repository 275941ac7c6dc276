/*
 * Checks, without touching the disk, how a sent file name becomes a stored one. Characters are
 * cleaned, the stem is lower-cased, trimmed and cut to length, and then it is joined with a
 * millisecond stamp and, after a collision, a retry number.
 */
#include "uploads/upload_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

namespace brovanthe {
namespace {

TEST(SanitizeUploadNameTest, KeepsAsciiWordCharactersAndReplacesEachOtherCharacterByOneHyphen) {
  struct Case {
    std::string_view what;
    std::string_view text;
    std::string_view expected;
  };
  // Some literals are split after a hex escape because C++ would read a following "b" or "a" as
  // one more hex digit.
  const Case cases[] = {
      {"kept characters", "Az09_-", "Az09_-"},
      {"empty", "", ""},
      {"space, dot and separators", "a b.c/d\\e:f", "a-b-c-d-e-f"},
      {"runs stay runs", "a  --..b", "a------b"},
      {"two-byte letter", "caf\xC3\xA9", "caf-"},
      {"three-byte letters", "\xE6\x88\xAA\xE5\x9B\xBE", "--"},
      {"four-byte emoji", "x\xF0\x9F\x98\x80y", "x-y"},
      {"non-ASCII digit", "\xD9\xA3", "-"},
      {"control characters", "a\tb\nc\x7F", "a-b-c-"},
      {"stray continuation byte",
       "a\x80"
       "b",
       "a-b"},
      {"invalid lead byte",
       "\xFF"
       "a",
       "-a"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_upload_name(c.text), c.expected) << c.what;
}

TEST(UploadStemTest, FollowsTheNamingRule) {
  struct Case {
    std::string sent;
    std::string stem;
  };
  // The extension goes at the last dot, even if a slash follows: "../../etc/passwd" keeps "../.",
  // which becomes four hyphens, is trimmed to nothing and falls back to "image". Trimming also has
  // to follow the cut at 226: 225 letters plus "--b" are cut to 225 letters and one hyphen, which
  // must go too.
  const Case cases[] = {
      {"Screen Shot 2024.PNG", "screen-shot-2024"},
      {".jpg", "image"},
      {"-x-.jpeg", "x"},
      {"\xE6\x88\xAA\xE5\x9B\xBE.png", "image"},
      {"a.b.c.png", "a-b-c"},
      {"photo", "photo"},
      {"C:\\x\\y.jpg", "c--x-y"},
      {"../../etc/passwd.png", "etc-passwd"},
      {"../../etc/passwd", "image"},
      {"  \xE3\x80\x80Spaced Out\t.png ", "spaced-out"},
      {"", "image"},
      {"---", "image"},
      {"Under_Score.jpg", "under_score"},
      {std::string(300, 'A') + ".jpg", std::string(226, 'a')},
      {std::string(225, 'a') + "--b.jpg", std::string(225, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(upload_stem(c.sent), c.stem) << "sent: " << c.sent;
}

TEST(UploadTimeStampTest, CountsWholeMillisecondsAndStopsAtTheEpoch) {
  using std::chrono::system_clock;
  using namespace std::chrono_literals;
  const system_clock::time_point epoch{};
  EXPECT_EQ(upload_time_stamp(epoch), 0U);
  EXPECT_EQ(upload_time_stamp(epoch + 1999us), 1U);
  EXPECT_EQ(upload_time_stamp(epoch + 1'700'000'000'123ms), 1'700'000'000'123U);
  EXPECT_EQ(upload_time_stamp(epoch - 1us), 0U);
  EXPECT_EQ(upload_time_stamp(epoch - 5s), 0U);
}

TEST(UploadFileNameTest, AddsTheRetryNumberOnlyAfterACollision) {
  EXPECT_EQ(upload_file_name("shot", 42, 0), "shot-42.jpg");
  EXPECT_EQ(upload_file_name("shot", 42, 3), "shot-42-3.jpg");
}

}  // namespace
}  // namespace brovanthe
