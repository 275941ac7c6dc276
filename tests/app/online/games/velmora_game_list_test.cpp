#include "app/online/games/velmora_game_list.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace brovanthe {
namespace {

using json = nlohmann::json;

// The list as the page gets it, or the reader's error.
std::string listed(const std::string& body) {
  const auto games = read_velmora_game_list(body);
  return games ? velmora_game_list_json(games.value()).dump() : games.error().text();
}

TEST(VelmoraGameListTest, KeepsTheFieldsThePageShowsOfEachGameAndNothingElse) {
  struct Case {
    const char* name;
    std::string body;
    std::string games;
  };
  const Case cases[] = {
      {"a game with members of its own",
       R"({"total":1,"games":[{"id":"g1","userId":"ada","slug":"snake","name":"Snake","priceCents":1999,)"
       R"("status":"draft","art":{"tags":[1,2,{"x":null}]}}]})",
       R"([{"id":"g1","name":"Snake","priceCents":1999,"slug":"snake","status":"draft"}])"},
      {"numbers and strings as given", R"({"games":[{"id":7,"name":"7","priceCents":-1.5}]})",
       R"([{"id":7,"name":"7","priceCents":-1.5}])"},
      {"other kinds left out", R"({"games":[{"id":null,"name":true,"slug":["s"],"status":{"a":1}}]})",
       "[{}]"},
      {"a repeated field keeps its last value", R"({"games":[{"id":"a","id":"b","slug":"s","slug":[]}]})",
       R"([{"id":"b"}])"},
      {"entries that are not games", R"({"games":[1,"g",null,[{"id":"x"}],{"id":"y"}]})", R"([{"id":"y"}])"},
      {"a repeated list keeps the last", R"({"games":[{"id":"a"}],"games":[{"id":"b"}]})", R"([{"id":"b"}])"},
      {"a list that is not one", R"({"games":[{"id":"a"}],"games":{"id":"b"}})", "[]"},
      {"no list", R"({"total":0})", "[]"},
      {"a reply that is no object", R"([{"games":[{"id":"a"}]}])", "[]"},
      {"not JSON", R"({"games":[{"id":"a"}])", "EOF while parsing an object at line 1 column 21"},
      {"trailing characters", R"({"games":[]} x)", "trailing characters at line 1 column 14"},
      {"nested past the limit in a member skipped",
       "{\"x\":" + std::string(127, '[') + std::string(127, ']') + "}",
       "recursion limit exceeded at line 1 column 132"},
  };
  for (const Case& c : cases) EXPECT_EQ(listed(c.body), c.games) << c.name;
}

std::string games_reply(std::size_t count, const std::string& game) {
  std::string body = R"({"games":[)";
  for (std::size_t i = 0; i < count; ++i) body += (i == 0 ? "" : ",") + game;
  return body + "]}";
}

// A list is no free tree: a reply far under its size limit could otherwise take gigabytes once read.
TEST(VelmoraGameListTest, AListOfMoreGamesThanAUserMakesIsRefused) {
  const auto full = read_velmora_game_list(games_reply(kVelmoraGameListLimit, R"({"id":"g","name":"n"})"));
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->size(), kVelmoraGameListLimit);

  struct Case {
    const char* name;
    std::string game;
    std::size_t count;
  };
  const Case cases[] = {
      {"games", R"({"id":"g"})", kVelmoraGameListLimit + 1},
      {"entries that are not games", "[[[[[[]]]]]]", 320000},
  };
  for (const Case& c : cases) {
    const auto refused = read_velmora_game_list(games_reply(c.count, c.game));
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().message(), "more than 5000 games") << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
