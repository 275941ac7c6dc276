/*
 * Drives the backend's operations over real sessions in a temporary folder: opens, restored
 * windows, history, the folder dialog, the upgrade prompt and game actions. Opening a folder is
 * the common path: it brings a live session forward or starts one, records the folder in the
 * history and saves the layout, and history entries, chosen folders and games lead to such an
 * open. Results are checked in the reply, in registry_, in workspace_view() and in saved_state().
 * State files and replaced services must be in place before start(), which builds the backend from
 * them.
 */
#include "app/backend/desktop_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/backend/desktop_backend_fixture.h"
#include "fakes/fake_game_platform.h"
#include "test_support/eventually.h"
#include "test_support/folder_contents.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using agents::AgentSessionEntry;
using test_support::DesktopBackendTest;
using test_support::read_file;

TEST_F(DesktopBackendTest, StartsEmptyWithoutAStateFile) {
  auto& backend = start();
  EXPECT_TRUE(registry_.list_sessions().empty());
  // This has to come before desktop_state(), because that call writes the file.
  EXPECT_FALSE(fs::exists(services_.state_file)) << "the start itself saves nothing";
  const DesktopState state = backend.desktop_state();
  EXPECT_TRUE(state.history.empty());
  EXPECT_EQ(state.upgrade, (UpgradeStatus{false, false, true, 0, "", {}}));
}

TEST_F(DesktopBackendTest, StartSweepsTheGameSourceFoldersAKilledProgramLeft) {
  // The staging folder lies beside the games and the archive folder under the temporary root, so
  // the sweep has to visit both places.
  const fs::path staging = services_.velmora.games_root / ".velmora-staging-a1B2c3";
  const fs::path archive = services_.velmora.temp_root / "velmora-Zx9Q0p";
  const fs::path game = services_.velmora.games_root / "snake";
  // Each folder gets a child, so the leftovers can go only by a recursive removal, and the game's
  // own content is there to be missed.
  for (const fs::path& folder : {staging, archive, game}) fs::create_directories(folder / "js");
  std::ofstream(archive / "velmora-snake-source.zip") << "PK";
  start();
  EXPECT_TRUE(test_support::eventually([&] { return !fs::exists(staging) && !fs::exists(archive); }, 10s));
  // Looked at once both leftovers are gone, so the sweep has had its chance to touch the game,
  // which shares a root with the staging folder.
  EXPECT_TRUE(fs::is_directory(game / "js"));
}

TEST_F(DesktopBackendTest, OpeningAFolderAgainBringsItsLiveSessionForward) {
  auto& backend = start();
  const fs::path game = folder("game");
  auto first = backend.open_workspace(TerminalTarget::Shell, game, std::nullopt, std::nullopt);
  ASSERT_TRUE(first.ok()) << first.error().chain();
  // A second session takes the front, so that the first one coming forward again is a visible
  // change.
  auto other = backend.open_workspace(TerminalTarget::Shell, folder("other"), std::nullopt, std::nullopt);
  ASSERT_TRUE(other.ok());
  // Taken after both opens, as the text that the reuse below must leave byte for byte the same.
  const std::string saved = read_file(services_.state_file);

  // The added "." spells the same folder another way, and the live session is found even so.
  auto again = backend.open_workspace(TerminalTarget::Shell, game / ".", std::nullopt, std::nullopt);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(workspace_view().active_session_id, *first);
  EXPECT_EQ(read_file(services_.state_file), saved) << "a reuse neither records nor saves";

  auto codex = backend.open_workspace(TerminalTarget::Codex, game, std::nullopt, std::nullopt);
  ASSERT_TRUE(codex.ok()) << codex.error().chain();
  EXPECT_NE(*codex, *first) << "another agent gets a session of its own";

  ASSERT_TRUE(registry_.write_input(*first, "exit\n").ok());
  // Until the program's end is noticed the session counts as live, and the next open would reuse
  // it.
  ASSERT_TRUE(test_support::eventually([&] { return !info(*first).connected; }, 10s));
  auto after_exit = backend.open_workspace(TerminalTarget::Shell, game, std::nullopt, std::nullopt);
  ASSERT_TRUE(after_exit.ok());
  EXPECT_NE(*after_exit, *first) << "a session whose program ended is not reused";
}

TEST_F(DesktopBackendTest, ResumeIdsComeFromTheRequestThenTheHistoryThenTheStore) {
  const fs::path game = folder("game");
  // Conversations are matched by folder text, so the canonical path is used in case the temporary
  // folder lies behind a link.
  const std::string folder_text = fs::canonical(game).string();
  conversations_ = {{TerminalTarget::Codex, "conv-first", folder_text},
                    {TerminalTarget::Codex, "conv-second", folder_text},
                    {TerminalTarget::Codex, "conv-elsewhere", "/somewhere/else"}};
  auto& backend = start();
  // Opens the folder and returns the resume id its command ended with. Each session is closed
  // again, because a live one would be reused by the next call and no new command would be built.
  const auto open = [&](std::optional<std::string> resume) {
    auto id = backend.open_workspace(TerminalTarget::Codex, game, std::move(resume), std::nullopt);
    EXPECT_TRUE(id.ok());
    const std::string command = info(*id).command;
    EXPECT_TRUE(registry_.close_session(*id).ok());
    // Takes the last word of the command, so "... conv-second" gives "conv-second". Without a
    // space rfind gives npos, and adding 1 wraps to 0, which returns the whole command.
    return command.substr(command.rfind(' ') + 1);
  };

  // The blanks around the id are trimmed before it is compared with the listed ones.
  EXPECT_EQ(open(" conv-second "), "conv-second") << "a listed id given by the caller";
  // The id is listed, but for another folder, so it is passed over for the one that the first open
  // left in the history entry.
  EXPECT_EQ(open("conv-elsewhere"), "conv-second") << "an id of another folder: the entry's id";
  EXPECT_EQ(open(std::nullopt), "conv-second");

  // The fixture's store function reads conversations_ at each call, so the running backend sees
  // the change. What remains for this folder is conv-first.
  conversations_.erase(conversations_.begin() + 1);  // the entry's id is no longer listed
  EXPECT_EQ(open(std::nullopt), "conv-first") << "then the folder's first conversation";
}

// Without the token the agent starts all the same, and its window says why it has none.
TEST_F(DesktopBackendTest, GameAgentFoldersPrepareTheAccountTokenFirstAndOpenEvenWhenThatFails) {
  auto& backend = start();
  // The fixture checks this flag at each call, so it can be switched while the backend runs.
  identity_fails_ = true;
  testing::internal::CaptureStderr();
  auto opened = backend.open_workspace(TerminalTarget::Quenderly, folder("game"), std::nullopt, std::nullopt);
  // Fetched before the assertion below, so that capturing ends even when the assertion leaves the
  // test.
  const std::string stderr_text = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(opened.ok()) << opened.error().chain();
  EXPECT_EQ(identity_calls_, 1);
  EXPECT_NE(stderr_text.find(
                "Tavo could not prepare Pallastro token for Quenderly: Pallastro register failed: 503\n"),
            std::string::npos);
  // The pane says it in the user's language, and names no one the user does not know.
  const std::string shown = "未能准备 Pallastro 账户令牌：Pallastro register failed: 503。";
  // The notice has to stand ahead of whatever the agent's own program prints.
  EXPECT_TRUE(info(*opened).output.starts_with(shown)) << info(*opened).output;
  EXPECT_EQ(info(*opened).output.find("Tavo"), std::string::npos) << info(*opened).output;

  identity_fails_ = false;
  auto with_token =
      backend.open_workspace(TerminalTarget::Quenderly, folder("other"), std::nullopt, std::nullopt);
  ASSERT_TRUE(with_token.ok()) << with_token.error().chain();
  EXPECT_EQ(info(*with_token).output.find("Pallastro 账户令牌"), std::string::npos)
      << info(*with_token).output;

  ASSERT_TRUE(
      backend.open_workspace(TerminalTarget::Shell, folder("plain"), std::nullopt, std::nullopt).ok());
  // Two game-agent opens made one call each, and the shell's open added none.
  EXPECT_EQ(identity_calls_, 2) << "only game-agent sessions need the token";
}

TEST_F(DesktopBackendTest, OpensRecordTheFolderAndSaveTheLayout) {
  auto& backend = start();
  const fs::path game = folder("game");
  // The key is this fixed prefix and the canonical path, whatever the target: here the session is
  // a shell.
  const std::string key = "quenderly:" + fs::canonical(game).string();
  // The caller passes an entry id of an older form, which the checks below expect to find replaced
  // by the key, in the history as well as in the layout.
  auto opened = backend.open_workspace(TerminalTarget::Shell, game, std::nullopt, "legacy-id");
  ASSERT_TRUE(opened.ok());

  const DesktopState state = backend.desktop_state();
  ASSERT_EQ(state.history.size(), 1u);
  EXPECT_EQ(state.history[0].entry_id, key) << "each state request normalises the history";
  const DesktopPersistedState saved = saved_state();
  ASSERT_EQ(saved.path_history.size(), 1u);
  EXPECT_EQ(saved.path_history[0].entry_id, key);
  EXPECT_EQ(saved.workspace.entry_ids, std::vector<std::string>{key});
  EXPECT_EQ(saved.workspace.active_entry_id, key);
}

TEST_F(DesktopBackendTest, RestoresEachSavedWindowOnceInOrderSkippingVanishedFolders) {
  const std::string a = fs::canonical(folder("a")).string();
  const std::string b = fs::canonical(folder("b")).string();
  const std::string gone = (dir_.path() / "gone").string();
  conversations_ = {{TerminalTarget::Codex, "conv-b", b}};
  // The order names b by its old id and a with a blank behind it. Of its seven items the vanished
  // folder, the two blank ones, the repeated "legacy-b" and the unknown id open nothing, which
  // leaves b and then a.
  const DesktopPersistedState saved{
      {{"quenderly:" + a, a, 30, TerminalTarget::Shell, ""},
       {"legacy-b", b, 20, TerminalTarget::Codex, ""},
       {"quenderly:" + gone, gone, 10, TerminalTarget::Shell, ""}},
      {{" quenderly:" + gone, "", "legacy-b", "  ", "quenderly:" + a + " ", "legacy-b", "unknown"},
       "quenderly:" + a},
      {3}};

  for (const bool known_active : {true, false}) {
    SCOPED_TRACE(known_active ? "active id known" : "active id blank");
    DesktopPersistedState state = saved;
    if (!known_active) state.workspace.active_entry_id = " ";
    // Written anew in each pass, because the backend of the pass before has saved its own state
    // over the file.
    write_state(state);
    auto& backend = start();
    EXPECT_TRUE(workspace_view().windows.empty()) << "the start leaves them to the reopening";
    backend.reopen_saved_windows(platform::StopFlag());

    const auto windows = workspace_view().windows;
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].cwd, b);
    EXPECT_EQ(windows[0].target, TerminalTarget::Codex);
    EXPECT_NE(windows[0].command.find("conv-b"), std::string::npos) << "the resume id is looked up";
    EXPECT_EQ(windows[1].cwd, a);
    // A known active id wins, which is a, the second window. A blank one leaves the first window,
    // b, in front.
    const SessionId active = known_active ? windows[1].session_id : windows[0].session_id;
    EXPECT_EQ(workspace_view().active_session_id, active);
    EXPECT_EQ(backend.desktop_state().history.size(), 3u) << "the vanished folder's entry stays";

    // The registry and the workspace outlive the backend, so the sessions are closed by hand;
    // otherwise the second pass would find live ones to reuse.
    backend_.reset();
    ASSERT_TRUE(registry_.close_all_sessions().ok());
    // The view drops the closed windows from the order.
    EXPECT_TRUE(workspace_view().windows.empty());
  }
}

// A program stopped while it reopens the last run's windows (a game agent's waiting on the account
// service) must find all of them, and the active one, at its next start.
TEST_F(DesktopBackendTest, WindowsNotYetReopenedWhenTheReopeningStopsStayInTheSavedLayout) {
  const std::string game = fs::canonical(folder("game")).string();
  const std::string plain = fs::canonical(folder("plain")).string();
  const std::string game_key = "quenderly:" + game;
  const std::string plain_key = "quenderly:" + plain;
  // Two windows are saved, the game agent's first and the shell's second, with the second as the
  // active one.
  write_state({{{game_key, game, 30, TerminalTarget::Quenderly, ""},
                {plain_key, plain, 20, TerminalTarget::Shell, ""}},
               {{game_key, plain_key}, plain_key},
               {0}});
  platform::StopFlag stop;
  // Preparing the token is part of opening the first window, so raising the stop here places it
  // between the two windows. The error alone would not keep the first one from opening.
  services_.ensure_pallastro_identity = [&]() -> Result<void> {
    stop.raise();
    return Error("Pallastro register request failed: request stopped: the program is closing");
  };
  auto& backend = start();
  backend.reopen_saved_windows(stop);

  const auto windows = workspace_view().windows;
  ASSERT_EQ(windows.size(), 1u) << "nothing opens after the stop";
  EXPECT_EQ(windows[0].cwd, game);
  (void)backend.desktop_state();
  // Just the game's window is open by now, yet the poll must save both keys and keep the unopened
  // one as active.
  const WorkspacePersistedState expected{{game_key, plain_key}, plain_key};
  EXPECT_EQ(saved_state().workspace, expected);
}

TEST_F(DesktopBackendTest, ASessionCreatedByAClientUpdatesTheFoldersEntry) {
  const std::string game = fs::canonical(folder("game")).string();
  write_state({{{"quenderly:" + game, game, 5, TerminalTarget::Quenderly, ""}}, {}, {}});
  auto& backend = start();
  // Created in the registry directly, past the backend, which learns of the session only from the
  // call below.
  auto session = registry_.create_session({game, std::nullopt, std::nullopt, TerminalTarget::Shell, ""});
  ASSERT_TRUE(session.ok());

  backend.session_created(*session);

  const auto history = backend.desktop_state().history;
  ASSERT_EQ(history.size(), 1u);
  // The folder already had an entry, so its target changes from Quenderly to Shell and no second
  // entry appears.
  EXPECT_EQ(history[0].last_target, TerminalTarget::Shell);
  EXPECT_EQ(saved_state().path_history, history);
  EXPECT_TRUE(workspace_view().windows.empty()) << "the workspace order is the gateway's business here";
}

TEST_F(DesktopBackendTest, HistoryEntriesReopenAndAreDeleted) {
  const std::string game = fs::canonical(folder("game")).string();
  const std::string gone = (dir_.path() / "gone").string();
  write_state({{{"quenderly:" + game, game, 5, TerminalTarget::Shell, ""},
                {"quenderly:" + gone, gone, 4, TerminalTarget::Shell, ""}},
               {},
               {}});
  auto& backend = start();

  // An unknown id is an ordinary reply with ok set to false; an entry whose folder has vanished
  // gives an error, as shown further down.
  EXPECT_EQ(*backend.open_history({"quenderly:/nowhere"}),
            (DesktopActionResult{false, "history entry not found", std::nullopt, std::nullopt}));
  auto opened = backend.open_history({"quenderly:" + game});
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened->ok);
  EXPECT_EQ(opened->message, "opened");
  EXPECT_EQ(opened->path, game);
  ASSERT_TRUE(opened->session_id);
  EXPECT_EQ(info(*opened->session_id).cwd, game);

  auto failed = backend.open_history({"quenderly:" + gone});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "cwd " + gone + " does not exist");

  // Removed so that its return proves that a delete which finds nothing still saves.
  fs::remove(services_.state_file);
  EXPECT_EQ(*backend.delete_history({"quenderly:/nowhere"}),
            (DesktopActionResult{false, "history entry not found", std::nullopt, std::nullopt}));
  EXPECT_TRUE(fs::exists(services_.state_file)) << "saved all the same";
  EXPECT_EQ(*backend.delete_history({"quenderly:" + game}),
            (DesktopActionResult{true, "deleted", std::nullopt, std::nullopt}));
  // Only the entry of the vanished folder is left.
  EXPECT_EQ(backend.desktop_state().history.size(), 1u);
  EXPECT_TRUE(info(*opened->session_id).connected) << "deleting an entry closes nothing";
}

// A double click, or both pages at once: every spelling of one folder opens one session.
TEST_F(DesktopBackendTest, ParallelOpensOfOneFolderStartOneSession) {
  const fs::path game = folder("game");
  fs::create_directory_symlink(game, dir_.path() / "link");
  const std::string canonical = fs::canonical(game).string();
  // The entry must exist from the start, since a third of the calls below open the folder through
  // the history.
  write_state({{{"quenderly:" + canonical, canonical, 5, TerminalTarget::Quenderly, ""}}, {}, {}});
  auto& backend = start();
  // Four ways to name the same folder: plain, with a dot, with a trailing slash and through a
  // link.
  const std::vector<fs::path> spellings{game, game / ".", game.string() + "/", dir_.path() / "link"};

  constexpr int kOpens = 24;
  // Counts down as the threads arrive and holds them until the last of the 24 is there, so that
  // the opens overlap.
  std::atomic<int> waiting{kOpens};
  std::vector<std::future<Result<SessionId>>> opens;
  for (int i = 0; i < kOpens; ++i) {
    // The async policy is needed: each call must have a thread of its own, or the countdown would
    // never reach zero.
    opens.push_back(std::async(std::launch::async, [&, i]() -> Result<SessionId> {
      --waiting;
      while (waiting > 0) std::this_thread::yield();
      // Calls 0, 3, 6 and so on, eight in all, go through the history; call 1 takes spelling 1,
      // call 4 spelling 0 and call 5 spelling 1 again.
      if (i % 3 == 0) {
        auto opened = backend.open_history({"quenderly:" + canonical});
        if (!opened) return std::move(opened).error();
        return *opened->session_id;
      }
      return backend.open_workspace(TerminalTarget::Quenderly, spellings[i % spellings.size()], std::nullopt,
                                    std::nullopt);
    }));
  }
  std::vector<SessionId> ids;
  for (auto& open : opens) {
    auto id = open.get();
    ASSERT_TRUE(id.ok()) << id.error().chain();
    ids.push_back(*id);
  }
  EXPECT_EQ(registry_.list_sessions().size(), 1u);
  EXPECT_EQ(workspace_view().windows.size(), 1u);
  EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [&](const SessionId& id) { return id == ids[0]; }));
}

TEST_F(DesktopBackendTest, TheFolderDialogOpensGameAgentFoldersOnly) {
  auto& backend = start();
  EXPECT_EQ(
      *backend.pick_dir({TerminalTarget::Shell, std::nullopt}),
      (DesktopActionResult{false, "Velmora shell only supports Quenderly", std::nullopt, std::nullopt}));
  // The refused target is turned down before any dialog is shown.
  EXPECT_TRUE(dialog_->starts.empty());

  const fs::path start_folder = folder("start");
  // The scripted dialog has no answer yet, which stands for a user who closes it, and that is a
  // reply and not an error.
  EXPECT_EQ(*backend.pick_dir({TerminalTarget::Quenderly, start_folder.string()}),
            (DesktopActionResult{false, "cancelled", std::nullopt, std::nullopt}));
  EXPECT_EQ(*backend.pick_dir({TerminalTarget::Quenderly, (dir_.path() / "missing").string()}),
            (DesktopActionResult{false, "cancelled", std::nullopt, std::nullopt}));
  // A start folder that exists is passed on to the dialog; a missing one is dropped, so the dialog
  // gets none.
  EXPECT_EQ(dialog_->starts, (std::vector<std::optional<fs::path>>{start_folder, std::nullopt}));

  // The dot is there to tell the chosen spelling from the canonical path in the reply.
  const fs::path chosen = folder("game") / ".";
  dialog_->answer = chosen;
  auto opened = backend.pick_dir({TerminalTarget::Quenderly, std::nullopt});
  ASSERT_TRUE(opened.ok()) << opened.error().chain();
  EXPECT_EQ(opened->message, "opened");
  EXPECT_EQ(opened->path, chosen.string()) << "the folder as chosen, not canonicalised";
  EXPECT_EQ(info(*opened->session_id).target, TerminalTarget::Quenderly);
}

TEST_F(DesktopBackendTest, WithoutADisplayTheFolderDialogIsAnError) {
  // Replaced before the start, as the backend takes its services when it is built.
  services_.folder_dialog = std::make_shared<NoDisplayFolderDialog>();
  auto& backend = start();
  auto reply = backend.pick_dir({TerminalTarget::Quenderly, std::nullopt});
  // Unlike a cancelled dialog, which gives a normal reply, this one makes the whole result an
  // error.
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().message(), "folder dialog unavailable: no display");
}

TEST_F(DesktopBackendTest, TheUpgradeDialogFollowsItsCandidatesAndOperations) {
  auto& backend = start({{"1.0", "2.0"}, {"1.0", "2.1"}});
  EXPECT_EQ(backend.desktop_state().upgrade.message, "Updates are available");
  EXPECT_EQ(backend.desktop_state().upgrade.items.size(), 2u);
  EXPECT_EQ(backend.dismiss_upgrade()->message, "upgrade prompt dismissed");
  // The dismissal has to show in the next state, not just in its own reply.
  EXPECT_FALSE(backend.desktop_state().upgrade.visible);
}

TEST_F(DesktopBackendTest, CreatedAndSyncedGamesOpenAsGameAgentSessions) {
  fakes::FakeGamePlatform platform;
  // The games root lies under the test's data folder, where the new game's folder is expected
  // below.
  services_.velmora = velmora_platform_from(platform.base_url().c_str(), dir_.path() / "data");
  auto& backend = start();
  ASSERT_TRUE(backend.velmora_action("login", {{"id", "ada"}, {"password", "pw"}}));

  auto created = backend.velmora_action("create-game", {{"englishName", "Snake"}});
  ASSERT_TRUE(created) << created.error().chain();
  // The reply carries the session id as text, so it is parsed back before the registry is asked
  // for it.
  const auto session = SessionId::parse(created->at("sessionId").get<std::string>());
  ASSERT_TRUE(session);
  EXPECT_EQ(info(*session).target, TerminalTarget::Quenderly);
  EXPECT_EQ(fs::path(info(*session).cwd), fs::canonical(dir_.path() / "data" / "velmora-games" / "snake"));
  EXPECT_EQ(workspace_view().active_session_id, *session);
  // The game's folder opens like any other: the token is prepared once, and the history gets an
  // entry with the session's folder.
  EXPECT_EQ(identity_calls_, 1);
  EXPECT_EQ(backend.desktop_state().history.at(0).path, info(*session).cwd);

  // The game's folder already holds its page: nothing is fetched and the live session comes forward.
  auto synced =
      backend.velmora_action("sync-source", {{"gameId", created->at("game")["id"]}, {"slug", "snake"}});
  ASSERT_TRUE(synced) << synced.error().chain();
  EXPECT_EQ(synced->at("downloaded"), false);
  EXPECT_EQ(synced->at("sessionId"), created->at("sessionId"));
  // The sync added no session beside the one from the creation.
  EXPECT_EQ(registry_.list_sessions().size(), 1u);
}

// Many clicks on a new game: the first sync fills the folder under its open lock, the others find
// it filled and bring the same session forward.
TEST_F(DesktopBackendTest, ParallelSyncsOfANewGameDownloadOnceAndOpenOneSession) {
  fakes::FakeGamePlatform platform;
  services_.velmora = velmora_platform_from(platform.base_url().c_str(), dir_.path() / "data");
  auto& backend = start();
  ASSERT_TRUE(backend.velmora_action("login", {{"id", "ada"}, {"password", "pw"}}));
  const std::string game_id = platform.add_game("ada", "Snake", "snake");
  const std::string source = "/api/games/" + game_id + "/source";
  // Set before the syncs start, so that the first download cannot finish before the others have
  // begun.
  platform.hold_requests(source);

  constexpr int kSyncs = 20;
  std::atomic<int> asked = 0;
  std::vector<std::future<Result<nlohmann::json>>> syncs;
  for (int i = 0; i < kSyncs; ++i) {
    syncs.push_back(std::async(std::launch::async, [&] {
      // Counted just before the call, so a count of 20 means that each thread has reached its
      // sync.
      ++asked;
      return backend.velmora_action("sync-source", {{"gameId", game_id}, {"slug", "snake"}});
    }));
  }
  // The first download is answered only once every sync has been asked for.
  EXPECT_TRUE(
      test_support::eventually([&] { return platform.held_requests() == 1 && asked == kSyncs; }, 30s));
  platform.release_held_requests();

  int downloaded = 0;
  std::set<std::string> sessions;
  // Each reply has to succeed, including those of the syncs that found the folder filled and
  // downloaded nothing.
  for (auto& sync : syncs) {
    auto reply = sync.get();
    ASSERT_TRUE(reply) << reply.error().chain();
    if (reply->at("downloaded") == true) ++downloaded;
    sessions.insert(reply->at("sessionId").get<std::string>());
  }
  EXPECT_EQ(downloaded, 1);
  EXPECT_EQ(sessions.size(), 1u);
  // The service's own record confirms the count in the replies: its source was asked for once.
  EXPECT_EQ(platform.requests_for(source).size(), 1u);
  EXPECT_EQ(registry_.list_sessions().size(), 1u);
}

}  // namespace
}  // namespace brovanthe
