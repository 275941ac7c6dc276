#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/online/games/starter_page.h"
#include "test_support/folder_contents.h"
#include "velmora_fixture.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test_support::read_file;
using namespace std::chrono_literals;
using VelmoraCreateGameTest = test_support::VelmoraFixture;

TEST_F(VelmoraCreateGameTest, MakesTheFolderWithItsStarterPageRegistersAndOpensIt) {
  sign_in("ada");
  auto reply = act("create-game", {{"englishName", " Space Invaders "},
                                   {"chineseName", "太空 <侵略者> & \"Co\"'s"},
                                   {"priceCents", 1999}});
  ASSERT_TRUE(reply) << reply.error().message();

  const fs::path folder = platform.games_root / "spaceinvaders";
  EXPECT_EQ(opened, std::vector<fs::path>{folder});
  EXPECT_EQ(reply->at("path"), folder.string());
  EXPECT_EQ(reply->at("sessionId"), session.to_string());
  EXPECT_EQ(reply->at("game")["slug"], "spaceinvaders");
  EXPECT_EQ(fake.requests_for("/api/games").at(0).body,
            R"({"name":"太空 <侵略者> & \"Co\"'s","priceCents":1999,"slug":"spaceinvaders","userId":"ada"})");

  const std::string page = read_file(folder / "index.html");
  EXPECT_EQ(page, starter_page_html("太空 <侵略者> & \"Co\"'s", "spaceinvaders"));
  EXPECT_NE(page.find("  <title>太空 &lt;侵略者&gt; &amp; &quot;Co&quot;'s</title>\n"), std::string::npos);
  EXPECT_NE(page.find("      <p id=\"score\">Game id: spaceinvaders</p>\n"), std::string::npos);
  EXPECT_TRUE(page.starts_with("<!doctype html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n"));
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 22);
}

TEST_F(VelmoraCreateGameTest, PricesOtherThanAPositiveWholeNumberAreSentAsZero) {
  sign_in();
  const std::pair<json, std::uint64_t> cases[] = {
      {1999, 1999},
      {19.99, 0},
      {100.0, 0},
      {-5, 0},
      {0, 0},
      {"1999", 0},
      {nullptr, 0},
      {9223372036854775807LL, 9223372036854775807ULL},
      {9223372036854775808ULL, 0},
  };
  for (const auto& [price, sent] : cases) {
    ASSERT_TRUE(act("create-game", {{"name", "Snake"}, {"priceCents", price}})) << price;
    const auto body = json::parse(fake.requests().back().body);
    EXPECT_EQ(body["priceCents"], sent) << price;
    EXPECT_EQ(body["name"], "Snake") << "name stands in for englishName and for a blank chineseName";
  }
}

TEST_F(VelmoraCreateGameTest, KeepsTheUsersPageAndTheFolderWhenLaterStepsFail) {
  sign_in();
  ASSERT_TRUE(act("create-game", {{"englishName", "Snake_2 (beta)"}, {"chineseName", " "}}));
  const fs::path page = platform.games_root / "snake-2-beta" / "index.html";
  std::ofstream(page, std::ios::trunc) << "my own work";

  fake.reply_next("/api/games", 409, "slug taken");
  const auto refused = act("create-game", {{"englishName", "Snake_2 (beta)"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Velmora request failed: 409 Conflict slug taken");
  EXPECT_EQ(read_file(page), "my own work");
  EXPECT_EQ(opened.size(), 1u) << "a refused registration opens nothing";

  open_fails = true;
  const auto not_opened = act("create-game", {{"englishName", "Tetris"}});
  ASSERT_FALSE(not_opened);
  EXPECT_EQ(not_opened.error().message(), "failed to spawn command `quenderly`");
  EXPECT_TRUE(fs::exists(platform.games_root / "tetris" / "index.html"));

  const auto unnamed = act("create-game", {{"englishName", " "}, {"name", 3}});
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().message(), "请输入英文名称");
}

// A double click, or both pages at once: calls that name one game are one, whatever the spelling.
TEST(VelmoraJoinKeyTest, CreateGamesOfOneSlugShareAKeyAndOtherActionsRunEachTime) {
  struct Case {
    std::string action;
    json payload;
    std::string key;
  };
  const Case cases[] = {
      {"create-game", {{"englishName", "Space Invaders"}}, "create-game spaceinvaders"},
      {"create-game",
       {{"englishName", " spaceinvaders "}, {"chineseName", "太空"}},
       "create-game spaceinvaders"},
      {"create-game", {{"englishName", " "}, {"name", "SpaceInvaders"}}, "create-game spaceinvaders"},
      {"create-game", {{"englishName", "俄罗斯方块"}}, "create-game game"},
      {"create-game", {{"englishName", " "}}, ""},
      {"create-game", json::array(), ""},
      {"sync-source", {{"gameId", "g-1"}, {"slug", "spaceinvaders"}}, ""},
      {"login", {{"id", "ada"}, {"password", "pw"}}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velmora_join_key(c.action, c.payload), c.key) << c.action << " " << c.payload.dump();
  }
}

}  // namespace
}  // namespace brovanthe
