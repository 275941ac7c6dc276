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

// Every such name would be the one game "game": the user is asked for another, and nothing is made.
TEST_F(VelmoraCreateGameTest, ANameWithoutLatinLettersOrDigitsIsRefused) {
  sign_in();
  for (const char* name : {"俄罗斯方块", " - _ ", "——"}) {
    const auto refused = act("create-game", {{"englishName", name}});
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().message(), "目录名不能为空") << name;
  }
  EXPECT_TRUE(fake.requests_for("/api/games").empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(fs::exists(platform.games_root / "game"));
  ASSERT_TRUE(act("create-game", {{"englishName", "俄罗斯方块 2"}}));
  EXPECT_TRUE(fs::exists(platform.games_root / "2" / "index.html"));
}

// A double click, or both pages at once, sends the same request: those are one. Another request of
// the same slug is another call, which the platform answers.
TEST(VelmoraJoinKeyTest, OnlyTheSameCreateGameRequestSharesAKey) {
  struct Case {
    const char* name;
    std::string action;
    json payload;
    json other;
    bool joined;
  };
  const Case cases[] = {
      {"the same request",
       "create-game",
       {{"englishName", "Snake"}, {"priceCents", 5}},
       {{"englishName", "Snake"}, {"priceCents", 5}},
       true},
      {"the same members in another order", "create-game",
       json::parse(R"({"englishName":"Snake","priceCents":5})"),
       json::parse(R"({"priceCents":5,"englishName":"Snake"})"), true},
      {"names of one slug",
       "create-game",
       {{"englishName", "Same Name"}},
       {{"englishName", "SAMENAME"}},
       false},
      {"blanks around the name",
       "create-game",
       {{"englishName", "Snake"}},
       {{"englishName", " Snake "}},
       false},
      {"another price",
       "create-game",
       {{"englishName", "Snake"}, {"priceCents", 5}},
       {{"englishName", "Snake"}, {"priceCents", 6}},
       false},
      {"another Chinese name",
       "create-game",
       {{"englishName", "Snake"}, {"chineseName", "蛇"}},
       {{"englishName", "Snake"}},
       false},
  };
  for (const Case& c : cases) {
    const std::string key = velmora_join_key(c.action, c.payload);
    EXPECT_FALSE(key.empty()) << c.name;
    EXPECT_EQ(key == velmora_join_key(c.action, c.other), c.joined) << c.name;
  }
  for (const char* action : {"sync-source", "login", "upload-test"}) {
    EXPECT_EQ(velmora_join_key(action, {{"gameId", "g-1"}}), "") << action;
  }
}

}  // namespace
}  // namespace brovanthe
