#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/online/games/starter_page.h"
#include "test_support/eventually.h"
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

// A double click, or both pages at once: the game is registered once, and every caller gets the
// reply of that one creation. One that comes after it ended creates anew, as the platform decides.
TEST_F(VelmoraCreateGameTest, ParallelCreatesOfOneNameRegisterTheGameOnce) {
  sign_in("ada");
  fake.hold_requests("/api/games");
  constexpr int kCreates = 50;
  std::vector<std::future<Result<json>>> creates;
  for (int i = 0; i < kCreates; ++i) {
    // Other spellings of the name give the same game.
    const char* name = i % 2 == 0 ? "Snake" : " snake ";
    creates.push_back(std::async(std::launch::async, [this, name] {
      return act("create-game", {{"englishName", name}, {"chineseName", "贪吃蛇"}});
    }));
  }
  EXPECT_TRUE(test_support::eventually(
      [&] { return fake.held_requests() == 1 && creations.waiting("snake") == kCreates - 1; }, 30s));
  fake.release_held_requests();

  std::vector<json> replies;
  for (auto& create : creates) {
    auto reply = create.get();
    ASSERT_TRUE(reply) << reply.error().message();
    replies.push_back(*reply);
  }
  for (const json& reply : replies) EXPECT_EQ(reply, replies.front());
  EXPECT_EQ(replies.front()["game"]["name"], "贪吃蛇");
  EXPECT_EQ(fake.requests_for("/api/games").size(), 1u);
  EXPECT_EQ(opened, std::vector<fs::path>{platform.games_root / "snake"});

  ASSERT_TRUE(act("create-game", {{"englishName", "Snake"}}));
  EXPECT_EQ(fake.requests_for("/api/games").size(), 2u);
}

}  // namespace
}  // namespace brovanthe
