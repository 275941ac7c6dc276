/*
 * Drives the account and listing actions by name through the shared fixture and compares replies
 * and error messages word for word, since the page shows those messages to the user. An action
 * checks its name, its fields or the sign-in first, then sends a request, then reads the reply,
 * and the tests stop it at each of these points. A sign-in is kept in the state file, so many
 * tests also check that file: a failed call must leave it as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/online/games/velmora_platform.h"
#include "app/online/games/velmora_state.h"
#include "velmora_fixture.h"

namespace brovanthe {
namespace {

using json = nlohmann::json;
using VelmoraSessionTest = test_support::VelmoraFixture;

// Blanks go before slashes: the second input is first trimmed to "///", then loses its slashes,
// and the empty rest gives way to the default, just as a null does.
TEST(VelmoraPlatformTest, BaseUrlIsTrimmedOfBlanksAndTrailingSlashesElseThePlatformsOwn) {
  EXPECT_EQ(velmora_api_base_from(" https://games.test//// \n"), "https://games.test");
  EXPECT_EQ(velmora_api_base_from("  /// \t"), "https://velmora.invalid");
  EXPECT_EQ(velmora_api_base_from(nullptr), "https://velmora.invalid");
  const VelmoraPlatform platform = velmora_platform_from(nullptr, "/data/brovanthe");
  EXPECT_EQ(platform.state_file, "/data/brovanthe/velmora-state.json");
  EXPECT_EQ(platform.games_root, "/data/brovanthe/velmora-games");
}

TEST_F(VelmoraSessionTest, ActionNamesMatchExactlyAndUnknownOnesSendNothing) {
  // Matching is by exact text: capitals or an underscore for the hyphen make a name unknown.
  // Nobody is signed in here, so the name is judged before the sign-in is.
  for (const char* name : {"State", "LOGIN", "list_games", ""}) {
    const auto reply = act(name);
    ASSERT_FALSE(reply) << name;
    EXPECT_EQ(reply.error().message(), std::string("unknown Velmora action: ") + name);
  }
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(VelmoraSessionTest, SignInRemembersTheUserUntilSignOut) {
  // Asking for the state succeeds while signed out; the user is then null rather than missing.
  auto state = act("state");
  ASSERT_TRUE(state);
  EXPECT_EQ(*state, (json{{"ok", true},
                          {"apiBase", fake.base_url()},
                          {"user", nullptr},
                          {"workspaceRoot", platform.games_root.string()}}));

  // A blank id gives way to userId; blanks around the password are not sent.
  auto login = act("login", {{"id", "  "}, {"userId", " ada@example.com "}, {"password", " secret \t"}});
  ASSERT_TRUE(login) << login.error().message();
  EXPECT_EQ(*login, (json{{"ok", true}, {"user", {{"id", "ada@example.com"}, {"name", "ada@example.com"}}}}));
  // The body shows what was sent after trimming: the id taken from userId and the password, both
  // without their blanks.
  EXPECT_EQ(fake.requests_for("/api/login").at(0).body, R"({"id":"ada@example.com","password":"secret"})");
  EXPECT_EQ(act("state")->at("user")["id"], "ada@example.com");

  auto logout = act("logout");
  ASSERT_TRUE(logout);
  EXPECT_EQ(*logout, (json{{"ok", true}, {"user", nullptr}}));
  // Signing out deletes the file instead of saving an empty user.
  EXPECT_FALSE(std::filesystem::exists(platform.state_file));
  EXPECT_TRUE(act("logout")) << "signing out twice is no failure";
  EXPECT_EQ(act("list-games").error().message(), "请先登录 Velmora");
}

// The page shows an error's message alone: a state file that cannot be saved or removed names
// itself and the system's reason there.
TEST_F(VelmoraSessionTest, AStateFileThatCannotBeChangedIsNamedWithTheReason) {
  const std::filesystem::path data = platform.state_file.parent_path();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* action;
    std::string message;
  };
  // The "kept" subfolder serves both actions: it puts a folder where the file belongs, and it
  // makes that folder non-empty, which the "Directory not empty" reason depends on. The messages
  // end in the system's own wording for the error.
  const Case cases[] = {
      {"a folder in the file's place",
       [&] { std::filesystem::create_directories(platform.state_file / "kept"); }, "login",
       "failed to write " + platform.state_file.string() + ": Is a directory"},
      {"a folder in the file's place",
       [&] { std::filesystem::create_directories(platform.state_file / "kept"); }, "logout",
       "failed to remove " + platform.state_file.string() + ": Directory not empty"},
      {"a file in the data folder's place", [&] { std::ofstream(data) << "x"; }, "login",
       "failed to create " + data.string() + ": Not a directory"},
  };
  for (const Case& c : cases) {
    // Clears whatever the previous case left at this path, be it a folder tree or a plain file,
    // before the next obstacle is put there.
    std::filesystem::remove_all(data);
    c.arrange();
    const auto reply = act(c.action, {{"id", "ada"}, {"password", "secret"}});
    ASSERT_FALSE(reply) << c.what << ", " << c.action;
    EXPECT_EQ(reply.error().message(), c.message) << c.what << ", " << c.action;
  }
}

TEST_F(VelmoraSessionTest, RegisterSendsTheAddressAsIdAndEmailAndSignsIn) {
  auto reply = act("register", {{"email", "grace@example.com"}, {"name", " Grace "}, {"password", "pw"}});
  ASSERT_TRUE(reply) << reply.error().message();
  // The members come out in alphabetical order because nlohmann's default object type is sorted by
  // key, not because they were added that way.
  EXPECT_EQ(fake.requests_for("/api/users").at(0).body,
            R"({"email":"grace@example.com","id":"grace@example.com","name":"Grace","password":"pw"})");
  EXPECT_EQ(reply->at("user"), (json{{"id", "grace@example.com"}, {"name", "Grace"}}));
  EXPECT_EQ(load_velmora_state(platform.state_file).user_name, "Grace");
}

TEST_F(VelmoraSessionTest, MissingFieldsAreRefusedInChineseBeforeAnythingIsSent) {
  // A number or a blank counts as missing, and a payload that is an array has no fields at all.
  // With nothing given, the account is asked for before the password. The game actions carry valid
  // fields, so their refusal can come from the sign-in alone.
  const std::tuple<const char*, json, const char*> cases[] = {
      {"login", json::object(), "请输入账号"},
      {"login", {{"id", 5}, {"userId", " "}}, "请输入账号"},
      {"login", {{"id", "ada"}}, "请输入密码"},
      {"login", {{"id", "ada"}, {"password", "  "}}, "请输入密码"},
      {"login", json::array(), "请输入账号"},
      {"register", {{"name", "Ada"}, {"password", "pw"}}, "请输入邮箱"},
      {"register", {{"email", "a@b"}, {"password", "pw"}}, "请输入名称"},
      {"register", {{"email", "a@b"}, {"name", "Ada"}}, "请输入密码"},
      {"list-games", json::object(), "请先登录 Velmora"},
      {"create-game", {{"englishName", "Snake"}}, "请先登录 Velmora"},
      {"sync-source", {{"gameId", "g1"}}, "请先登录 Velmora"},
      {"upload-test", {{"gameId", "g1"}}, "请先登录 Velmora"},
      {"publish", {{"gameId", "g1"}}, "请先登录 Velmora"},
  };
  for (const auto& [action, payload, message] : cases) {
    const auto reply = act(action, payload);
    ASSERT_FALSE(reply) << action << " " << payload;
    EXPECT_EQ(reply.error().message(), message) << action << " " << payload;
  }
  // No request and no state file means that the refusals happen before any side effect.
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(platform.state_file));
}

TEST_F(VelmoraSessionTest, TheUserTakesWhatTheReplyNamesWhereItIsText) {
  // An id or name that is not text, or a user that is not an object, falls back to the id that was
  // typed and an empty name. An empty id is still text and is taken as it is, which leaves no
  // user: the third case gives null although a name came with it.
  const std::pair<const char*, json> cases[] = {
      {"{}", {{"id", "ada"}, {"name", ""}}},
      {R"({"user":{"id":7,"name":"Ada"}})", {{"id", "ada"}, {"name", "Ada"}}},
      {R"({"user":{"id":"","name":"Ada"}})", nullptr},
      {R"({"user":"ada"})", {{"id", "ada"}, {"name", ""}}},
  };
  for (const auto& [reply_body, user] : cases) {
    fake.reply_next("/api/login", 200, reply_body);
    const auto reply = act("login", {{"id", "ada"}, {"password", "pw"}});
    // Even the reply that yields no user is a successful login, so the caller has to look at the
    // user and not just at the outcome.
    ASSERT_TRUE(reply) << reply_body << ": " << reply.error().message();
    EXPECT_EQ(reply->at("user"), user) << reply_body;
  }
}

TEST_F(VelmoraSessionTest, FailedRepliesBecomeErrorsAndLeaveTheStateAsItWas) {
  sign_in("ada");
  const std::tuple<int, std::string, std::string> cases[] = {
      {500, "boom", "Velmora request failed: 500 Internal Server Error boom"},
      {404, "", "Velmora request failed: 404 Not Found "},
      {599, "x", "Velmora request failed: 599 <unknown status code> x"},
      {200, "", "invalid Velmora response: "},
      {200, "{broken", "invalid Velmora response: "},
  };
  // The logins are for grace while ada is signed in, so a state saved too early would show up as a
  // changed user id after the loop.
  for (const auto& [status, body, message] : cases) {
    fake.reply_next("/api/login", status, body);
    const auto reply = act("login", {{"id", "grace"}, {"password", "pw"}});
    ASSERT_FALSE(reply) << status << " " << body;
    EXPECT_TRUE(reply.error().message().starts_with(message)) << reply.error().message();
    // A reply that arrived with status 200 but does not parse is quoted after a semicolon; for the
    // empty body the message simply ends there.
    if (status == 200) {
      EXPECT_TRUE(reply.error().message().ends_with("; " + body)) << reply.error().message();
    }
  }
  EXPECT_EQ(load_velmora_state(platform.state_file).user_id, "ada");

  // The address is on this machine, so the rule against unencrypted http elsewhere does not step
  // in and the failure comes from connecting.
  platform.base_url = "http://127.0.0.1:1";
  const auto unreachable = act("list-games");
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().message().starts_with("Velmora request failed: "))
      << unreachable.error().message();
}

// The members the actions pass on are free JSON from the platform: read within the reader's nesting
// limit, and bodies within their cap, so a hostile reply is an error and nothing worse.
TEST_F(VelmoraSessionTest, RepliesNestedTooDeepOrTooLargeAreTheActionsErrors) {
  sign_in("ada");
  // Builds an object whose one member is a tower of arrays: nested("games", 3) gives
  // {"games":[[[]]]}.
  const auto nested = [](const char* member, std::size_t depth) {
    return std::string("{\"") + member + "\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  struct Case {
    const char* action;
    const char* path;
    json payload;
    const char* member;
  };
  const Case cases[] = {
      {"list-games", "/api/games", json::object(), "games"},
      {"login", "/api/login", {{"id", "ada"}, {"password", "pw"}}, "user"},
      {"create-game", "/api/games", {{"englishName", "Snake"}}, "game"},
  };
  for (const Case& c : cases) {
    // The deepest tower takes about two million bytes, still below the cap of 4194304, so the
    // depth is what refuses it and not the size.
    for (const std::size_t depth : {1000u, 100000u, 1000000u}) {
      fake.reply_next(c.path, 200, nested(c.member, depth));
      const auto reply = act(c.action, c.payload);
      ASSERT_FALSE(reply) << c.action << " " << depth;
      EXPECT_TRUE(reply.error().message().starts_with("invalid Velmora response: recursion limit exceeded"))
          << c.action << " " << depth << ": " << reply.error().message().substr(0, 120);
      EXPECT_LT(reply.error().message().size(), 400u) << "the reply is quoted in part only";
    }
    // Here the size alone is at fault: 5 << 20 is 5242880 characters in one flat string, with no
    // nesting to object to.
    fake.reply_next(c.path, 200, std::string("{\"") + c.member + "\":\"" + std::string(5 << 20, 'x') + "\"}");
    const auto reply = act(c.action, c.payload);
    ASSERT_FALSE(reply) << c.action;
    EXPECT_EQ(reply.error().message(),
              "failed to read Velmora response: reply body larger than 4194304 bytes")
        << c.action;
  }
  EXPECT_EQ(load_velmora_state(platform.state_file).user_id, "ada");
}

TEST_F(VelmoraSessionTest, CleartextOffLoopbackIsRefusedBeforeSending) {
  // The host belongs to a range reserved for documentation. The message names the rule rather than
  // a failed connection, so the address is turned down before it is tried.
  platform.base_url = "http://192.0.2.1";
  const auto reply = act("login", {{"id", "ada"}, {"password", "pw"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(),
            "Velmora request failed: refusing base url: unencrypted http off this machine");
}

TEST_F(VelmoraSessionTest, ListsTheUsersGamesWithTheIdFormEncoded) {
  sign_in("ada lovelace&co");
  const std::string id = fake.add_game("ada lovelace&co", "Snake", "snake");
  fake.add_game("someone else", "Tetris", "tetris");
  auto listed = act("list-games");
  ASSERT_TRUE(listed) << listed.error().message();
  // Form encoding turns the blank into a plus and the ampersand into %26; sent bare, the ampersand
  // would end the userId value at "ada lovelace".
  EXPECT_EQ(fake.requests().back().target, "/api/games?userId=ada+lovelace%26co");
  ASSERT_EQ(listed->at("games").size(), 1u);
  EXPECT_EQ(listed->at("games")[0]["id"], id);
  EXPECT_EQ(listed->at("workspaceRoot"), platform.games_root.string());

  // A reply without a list of games counts as an empty list, so the page can rely on an array.
  fake.reply_next("/api/games", 200, R"({"total":0})");
  EXPECT_EQ(act("list-games")->at("games"), json::array());
}

// 4 MB of nested arrays once took the process from 59 to 599 MiB.
TEST_F(VelmoraSessionTest, AGameListOfNestedArraysIsRefusedWithTheActionsError) {
  sign_in();
  std::string body = R"({"games": [)";
  // Each game is 12 characters plus a comma, so the body comes to 4160012 bytes, just below the
  // cap, and nests far too little for the depth limit. That leaves the number of games as the
  // reason to refuse it.
  for (int i = 0; i < 320000; ++i) body += i == 0 ? "[[[[[[]]]]]]" : ",[[[[[[]]]]]]";
  body += "]}";
  fake.reply_next("/api/games", 200, body);
  const auto listed = act("list-games");
  ASSERT_FALSE(listed);
  // The column follows from the layout: 11 characters open the list and 5000 games take 13 each
  // with their commas, which makes 11 + 65000 = 65011. The parse stops there, and the message
  // quotes just the first 200 characters.
  EXPECT_EQ(listed.error().message(),
            "invalid Velmora response: more than 5000 games at line 1 column 65011; " + body.substr(0, 200));
}

}  // namespace
}  // namespace brovanthe
