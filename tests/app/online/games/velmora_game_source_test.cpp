/*
 * Runs the sync, upload and publish actions against a fake platform and checks the reply, the
 * game's folder on disk and the requests the fake recorded. A sync downloads and unpacks an
 * archive when the folder is missing or empty, and opens a folder that holds anything as it
 * stands. An upload goes the other way: it packs the folder, posts the archive and then makes the
 * release call. The steps of a test share the fake, the platform settings and the list of opened
 * folders, so a loop has to clear a filled folder before it can expect another download.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "fakes/zip_bytes.h"
#include "platform/https_client.h"
#include "test_support/eventually.h"
#include "test_support/folder_contents.h"
#include "velmora_fixture.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fakes::ZipEntry;
using json = nlohmann::json;
using test_support::folder_entries;
using test_support::read_file;

// Every file below the folder by its relative path, with its contents.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  // Folders do not show up in the map: an archive holding just "levels/" gives an empty one, so
  // tests check such folders separately. The folder itself must exist, as the iterator throws on a
  // missing path.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(folder).generic_string()] = read_file(entry.path());
  }
  return files;
}

// Each test starts signed in as ada, with one game on the fake and no local folder for it; a test
// that needs local files creates them itself.
class VelmoraGameSourceTest : public test_support::VelmoraFixture {
 protected:
  // Signing in sends a request but add_game does not, which matters to tests that count requests:
  // the upload failure test expects exactly one at its start.
  void SetUp() override {
    sign_in("ada");
    game_id = fake.add_game("ada", "Snake", "snake");
  }
  fs::path folder() const { return platform.games_root / "snake"; }
  // Nothing left behind: no archive, no staging folder.
  void expect_no_leftovers() const {
    EXPECT_TRUE(folder_entries(platform.temp_root).empty());
    // Staging folders are made beside the games under names that begin with a dot, so a dotted
    // name here is one that was not cleared away.
    for (const auto& name : folder_entries(platform.games_root)) EXPECT_FALSE(name.starts_with(".")) << name;
  }
  std::string game_id;
};

TEST_F(VelmoraGameSourceTest, SyncFillsAnEmptyFolderFromTheArchiveAndOpensIt) {
  // The explicit length carries the string past its embedded null, where the plain constructor
  // would stop after "bytes ". The 19 bytes are the 18 written out plus the literal's closing
  // null, so the round trip covers nulls and a byte that is not valid UTF-8.
  const std::string contents = std::string("bytes \0\xff of a game", 19);
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    std::map<std::string, std::string> files;
  };
  // Entry names are normalised on the way to disk: backslashes become folder separators and a
  // leading "./" drops out, so "assets\img\a.png" lands as assets/img/a.png.
  const Case cases[] = {
      {"plain",
       {{"index.html", "<h1>"}, {"js/", ""}, {"js/app.js", contents}},
       {{"index.html", "<h1>"}, {"js/app.js", contents}}},
      {"backslashes",
       {{"assets\\img\\a.png", "png"}, {"./b.txt", "b"}},
       {{"assets/img/a.png", "png"}, {"b.txt", "b"}}},
      {"empty folder only", {{"levels/", ""}}, {}},
  };
  for (const Case& c : cases) {
    // A folder filled by the previous case would be kept and opened, and the reply would say
    // downloaded is false.
    fs::remove_all(folder());
    fake.set_source(game_id, fakes::make_zip(c.entries));
    auto reply = act("sync-source", {{"gameId", game_id}, {"slug", "snake"}});
    ASSERT_TRUE(reply) << c.what << ": " << reply.error().message();
    EXPECT_EQ(*reply, (json{{"ok", true},
                            {"downloaded", true},
                            {"path", folder().string()},
                            {"sessionId", session.to_string()}}))
        << c.what;
    EXPECT_EQ(files_below(folder()), c.files) << c.what;
    EXPECT_EQ(opened.back(), folder());
    expect_no_leftovers();
  }
  // This holds for the last case, whose folder is still on disk; the file map could not tell
  // "levels" from nothing at all.
  EXPECT_TRUE(fs::is_directory(folder() / "levels"));
  // The download is the last request sent, so a sync tells the platform nothing after unpacking.
  EXPECT_EQ(fake.requests().back().target, "/api/games/" + game_id + "/source");
}

TEST_F(VelmoraGameSourceTest, UnsafeOrBrokenArchivesAreRefusedWithNothingWritten) {
  std::string damaged = fakes::make_zip({{"a.txt", "first"}, {"b.txt", std::string(4000, 'x')}});
  // The first "b.txt" is the one in the entry's own header, ahead of the archive's directory.
  // Twelve bytes on is seven past the end of the name, so the name stays readable and the damage
  // shows up later than the listing of entries.
  damaged[damaged.find("b.txt") + 12] ^= 0x55;
  // Several cases put a good "ok.txt" ahead of the bad entry, so an unpack that wrote entries
  // straight into the game's folder before meeting the bad one would leave a file there and fail
  // the test.
  const std::pair<const char*, std::string> cases[] = {
      {"traversal", fakes::make_zip({{"ok.txt", "ok"}, {"js/../../escaped.txt", "x"}})},
      {"absolute", fakes::make_zip({{"ok.txt", "ok"}, {"/tmp/escaped.txt", "x"}})},
      {"backslash traversal", fakes::make_zip({{"..\\escaped.txt", "x"}})},
      {"drive letter", fakes::make_zip({{"C:\\escaped.txt", "x"}})},
      {"symbolic link", fakes::make_zip({{"ok.txt", "ok"}, {"link", "/etc/passwd", true}})},
      {"not an archive", "PK\x03\x04 but nothing more"},
      {"damaged entry", damaged},
  };
  // The folder is not cleared between cases: each refusal leaves it empty, and an empty folder
  // still counts as one to fill, so the next case downloads again.
  for (const auto& [what, archive] : cases) {
    fake.set_source(game_id, archive);
    const auto reply = act("sync-source", {{"gameId", game_id}, {"slug", "snake"}});
    ASSERT_FALSE(reply) << what;
    EXPECT_TRUE(reply.error().message().starts_with("failed to unpack game source: "))
        << what << ": " << reply.error().message();
    EXPECT_TRUE(fs::is_directory(folder())) << what;
    EXPECT_TRUE(folder_entries(folder()).empty()) << what << ": a later sync tries again";
    // This is where the climbing names would land: snake/js/../../escaped.txt resolves to
    // escaped.txt directly under the games root.
    EXPECT_FALSE(fs::exists(platform.games_root / "escaped.txt")) << what;
    expect_no_leftovers();
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(VelmoraGameSourceTest, ArchivesBeyondTheLimitsAreRefusedWithNothingWritten) {
  // Small limits keep the archives small. Both are inclusive, as the first case reaches each of
  // them exactly and is accepted.
  platform.unpack_limits = {.max_total_bytes = 10'000, .max_entries = 5};
  const std::string half(5'000, 'x');
  struct Case {
    const char* what;
    std::string archive;
    // Empty when the archive is accepted.
    std::string error;
  };
  // Folders count as entries: the first case has five, with 2 x 5000 = 10000 bytes, and "f/" is
  // the sixth in the second. The third case goes over by a single byte, to 10001. In the last,
  // 5002 bytes stay below the total, so what refuses it is the entry's own declared size of 10.
  const Case cases[] = {
      {"at both limits", fakes::make_zip({{"a/", ""}, {"a/1", half}, {"a/2", half}, {"b", ""}, {"c", ""}}),
       ""},
      {"more entries than the limit",
       fakes::make_zip({{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}, {"f/", ""}}),
       "6 entries, more than 5"},
      {"more bytes than the limit", fakes::make_zip({{"1", half}, {"2", half}, {"3", "x"}}),
       "more than 10000 bytes unpacked"},
      {"an entry longer than it declares",
       fakes::with_declared_size(fakes::make_zip({{"ok.txt", "ok"}, {"bomb.txt", half}}), "bomb.txt", 10),
       "entry longer than it declares bomb.txt"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder());
    fake.set_source(game_id, c.archive);
    const auto reply = act("sync-source", {{"gameId", game_id}, {"slug", "snake"}});
    if (c.error.empty()) {
      ASSERT_TRUE(reply) << c.what << ": " << reply.error().message();
      // Of the five entries "a/" is a folder and is not counted, which leaves a/1, a/2, b and c.
      EXPECT_EQ(files_below(folder()).size(), 4u) << c.what;
    } else {
      ASSERT_FALSE(reply) << c.what;
      EXPECT_EQ(reply.error().message(), "failed to unpack game source: " + c.error) << c.what;
      EXPECT_TRUE(fs::is_directory(folder())) << c.what;
      EXPECT_TRUE(folder_entries(folder()).empty()) << c.what;
    }
    expect_no_leftovers();
  }
}

// The program's close stops an unpack between entries; the next sync starts afresh.
TEST_F(VelmoraGameSourceTest, AStoppedUnpackIsRefusedWithNothingWritten) {
  platform::StopFlag stop;
  // Raised before the sync begins, so the result does not depend on how far an unpack gets before
  // the flag is seen.
  stop.raise();
  platform.unpack_limits.stop = &stop;
  fake.set_source(game_id, fakes::make_zip({{"a/", ""}, {"a/1", "one"}, {"b", "two"}}));
  const auto reply = act("sync-source", {{"gameId", game_id}, {"slug", "snake"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(), "failed to unpack game source: the program is closing");
  EXPECT_TRUE(fs::is_directory(folder()));
  EXPECT_TRUE(folder_entries(folder()).empty());
  expect_no_leftovers();
  EXPECT_TRUE(opened.empty());
}

// Many clicks on a new game: the first sync downloads it while the others wait for the folder, then
// find it filled and open it. No second download, no unpacking over a filled folder.
TEST_F(VelmoraGameSourceTest, ParallelSyncsOfANewGameDownloadItOnce) {
  fake.set_source(game_id, fakes::make_zip({{"index.html", "<h1>"}}));
  const std::string source = "/api/games/" + game_id + "/source";
  // The hold has to be in place before the first thread starts, or a quick download could finish
  // before the others reach the lock.
  fake.hold_requests(source);
  constexpr int kSyncs = 20;
  std::vector<std::future<Result<json>>> syncs;
  for (int i = 0; i < kSyncs; ++i) {
    // Without the async policy the calls could be deferred until get(), and the wait below would
    // see none of them arrive.
    syncs.push_back(std::async(std::launch::async, [this] {
      return act("sync-source", {{"gameId", game_id}, {"slug", "snake"}});
    }));
  }
  // The count at the lock includes the sync that is downloading, hence all twenty beside one held
  // request. This expects rather than asserts, because leaving the test here would skip the
  // release, and the futures' destructors would then wait for syncs that are still held.
  EXPECT_TRUE(
      test_support::eventually([&] { return fake.held_requests() == 1 && at_folder_lock == kSyncs; }, 30s))
      << "every sync is at the folder's lock while the first one downloads";
  fake.release_held_requests();

  int downloaded = 0;
  for (auto& sync : syncs) {
    auto reply = sync.get();
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(reply->at("sessionId"), session.to_string());
    if (reply->at("downloaded") == true) ++downloaded;
  }
  EXPECT_EQ(downloaded, 1);
  EXPECT_EQ(fake.requests_for(source).size(), 1u);
  EXPECT_EQ(files_below(folder()), (std::map<std::string, std::string>{{"index.html", "<h1>"}}));
  // The syncs that found the folder filled open it too, so there is one opening for each call.
  EXPECT_EQ(opened.size(), static_cast<std::size_t>(kSyncs));
  expect_no_leftovers();
}

TEST_F(VelmoraGameSourceTest, SyncLeavesLocalWorkAloneAndReportsDownloadFailures) {
  // An empty subfolder is enough to make the folder count as local work, even though it holds no
  // file.
  fs::create_directories(folder() / "empty-subfolder");
  auto kept = act("sync-source", {{"gameId", game_id}, {"slug", "snake"}});
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(kept->at("downloaded"), false);
  EXPECT_EQ(opened, std::vector<fs::path>{folder()});
  EXPECT_TRUE(fake.requests_for("/api/games/" + game_id + "/source").empty());

  // Without a slug the id names the folder, through the slug rule.
  fake.reply_next("/api/games/My+Game/source", 404, "no such game");
  // The id is trimmed and then used in two ways: form encoded as "My+Game" in the request path,
  // and turned into "my-game" as the folder name.
  const auto missing = act("sync-source", {{"gameId", " My Game "}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Velmora download failed: 404 Not Found no such game");
  EXPECT_EQ(fake.requests().back().target, "/api/games/My+Game/source");
  // The folder is made even though the download fails, but it stays empty, so a later sync can
  // still fill it.
  EXPECT_TRUE(fs::is_directory(platform.games_root / "my-game"));
  EXPECT_TRUE(folder_entries(platform.games_root / "my-game").empty());

  // A slug alone is not enough: the game id is required even when the folder could be named
  // without it.
  const auto no_game = act("sync-source", {{"slug", "snake"}});
  ASSERT_FALSE(no_game);
  EXPECT_EQ(no_game.error().message(), "请选择游戏");
}

TEST_F(VelmoraGameSourceTest, UploadSendsAnArchiveOfTheFolderAndTheReleaseServesIt) {
  fs::create_directories(folder() / "js");
  fs::create_directories(folder() / "levels");
  std::ofstream(folder() / "index.html") << "<h1>Snake</h1>";
  std::ofstream(folder() / "js" / "app.js") << "start();";
  // The link must not reach the archive, neither as an entry nor as the contents of the file it
  // points to; the comparison with read_zip below shows that.
  fs::create_symlink("/etc/passwd", folder() / "secrets");

  for (const bool publish : {false, true}) {
    auto reply = act(publish ? "publish" : "upload-test", {{"gameId", game_id}, {"slug", "snake"}});
    ASSERT_TRUE(reply) << reply.error().message();
    const auto archive = fake.uploaded_source(game_id);
    ASSERT_TRUE(archive);
    EXPECT_EQ(fakes::read_zip(*archive), (std::map<std::string, std::string>{{"index.html", "<h1>Snake</h1>"},
                                                                             {"js/app.js", "start();"}}));
    // The release call comes after the upload, so the upload is looked up by its path, while the
    // last request overall is the release with its empty JSON object.
    const auto upload = fake.requests_for("/api/games/" + game_id + "/source").back();
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.header("Content-Type"), "application/zip");
    EXPECT_EQ(fake.requests().back().body, "{}");
    EXPECT_EQ(reply->at("game")["status"], publish ? "published" : "testing");
    expect_no_leftovers();

    // The request carries no headers and no body, so the url in the reply has to serve the index
    // page by itself.
    platform::HttpsClient client({.time_limit = std::chrono::seconds(10)});
    const auto page = client.send({"GET", reply->at("url").get<std::string>(), {}, std::nullopt});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<h1>Snake</h1>");
  }

  // What the folder's archive unpacks to is the folder again.
  fs::remove_all(folder());
  ASSERT_TRUE(act("sync-source", {{"gameId", game_id}, {"slug", "snake"}}));
  EXPECT_EQ(files_below(folder()), (std::map<std::string, std::string>{{"index.html", "<h1>Snake</h1>"},
                                                                       {"js/app.js", "start();"}}));
  // The folder was removed before the sync, so the archive must have carried the empty "levels" as
  // an entry of its own, though the maps of files above do not show it.
  EXPECT_TRUE(fs::is_directory(folder() / "levels"));
}

TEST_F(VelmoraGameSourceTest, UploadFailuresStopBeforeTheReleaseCall) {
  const auto no_source = act("upload-test", {{"gameId", game_id}, {"slug", "snake"}});
  ASSERT_FALSE(no_source);
  EXPECT_EQ(no_source.error().message(), "本地源码不存在，请先同步源码或创建游戏");
  EXPECT_EQ(fake.requests().size(), 1u) << "only the sign-in";

  fs::create_directories(folder());
  std::ofstream(folder() / "index.html") << "x";
  const std::string source = "/api/games/" + game_id + "/source";
  // A success status is not enough: the upload's reply must parse as JSON before the release call
  // is made.
  fake.reply_next(source, 200, "uploaded!");
  const auto not_json = act("publish", {{"gameId", game_id}, {"slug", "snake"}});
  ASSERT_FALSE(not_json);
  EXPECT_TRUE(not_json.error().message().starts_with("invalid Velmora response: "))
      << not_json.error().message();
  EXPECT_TRUE(fake.requests_for("/api/games/" + game_id + "/publish").empty());

  // A release reply without members still succeeds, with an empty object for the game and an empty
  // url in place of what is absent.
  fake.reply_next("/api/games/" + game_id + "/upload-test", 200, "{}");
  auto bare = act("upload-test", {{"gameId", game_id}, {"slug", "snake"}});
  ASSERT_TRUE(bare) << bare.error().message();
  EXPECT_EQ(*bare, (json{{"ok", true}, {"game", json::object()}, {"url", ""}}));
  expect_no_leftovers();
}

}  // namespace
}  // namespace brovanthe
