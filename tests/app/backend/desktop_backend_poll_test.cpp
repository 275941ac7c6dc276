/*
 * Exercises what repeated desktop_state() calls do for a backend over real shell sessions: they
 * match the windows to the live sessions, save the state file, read the conversation stores and
 * show how upgrade and relay work moves on. A test sets config_ and services_ first, because
 * start() hands them to the backend's constructor. Work on other threads or in child programs
 * shows up later, so the tests wait for it with eventually() instead of checking once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/backend/desktop_backend_fixture.h"
#include "app/relay/relay_files.h"
#include "base/log_targets.h"
#include "fakes/fake_relay_service.h"
#include "test_support/eventually.h"
#include "test_support/log_capture.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::DesktopBackendTest;

// Looks in the workspace's own order, which the tests check apart from the window_states of a
// reply.
bool in_view(const WorkspaceSnapshot& view, const SessionId& id) {
  return std::any_of(view.windows.begin(), view.windows.end(),
                     [&](const WorkspaceWindow& window) { return window.session_id == id; });
}

TEST_F(DesktopBackendTest, WindowStatesFollowTheLiveSessionsAndEveryCallSaves) {
  auto& backend = start();
  const auto kept = backend.open_workspace(TerminalTarget::Shell, folder("kept"), std::nullopt, std::nullopt);
  const auto ended =
      backend.open_workspace(TerminalTarget::Shell, folder("ended"), std::nullopt, std::nullopt);
  const auto exited =
      backend.open_workspace(TerminalTarget::Shell, folder("exited"), std::nullopt, std::nullopt);
  ASSERT_TRUE(kept.ok() && ended.ok() && exited.ok());
  // The two endings differ: a closed session leaves the registry, while one whose program exits
  // stays there as disconnected.
  ASSERT_TRUE(registry_.close_session(*ended).ok());
  ASSERT_TRUE(registry_.write_input(*exited, "exit\n").ok());
  // The shell handles "exit" in its own time; without this wait the state could still show the
  // session as active.
  ASSERT_TRUE(test_support::eventually([&] { return !info(*exited).connected; }, 10s));
  // The opens have already saved, so the file is removed to show that the next call writes it
  // again.
  fs::remove(services_.state_file);

  const DesktopState state = backend.desktop_state();
  ASSERT_EQ(state.window_states.size(), 2u) << "the ended session has no window";
  EXPECT_EQ(state.window_states[0].session_id, *kept);
  EXPECT_EQ(state.window_states[0].phase, SessionPhase::active);
  EXPECT_EQ(state.window_states[0].detail, info(*kept).cwd);
  // The first folder opened has the last history entry, as later opens are placed ahead of it.
  EXPECT_EQ(state.window_states[0].history_entry_id, state.history.back().entry_id);
  EXPECT_EQ(state.window_states[1].session_id, *exited);
  EXPECT_EQ(state.window_states[1].phase, SessionPhase::disconnected);
  EXPECT_FALSE(in_view(workspace_view(), *ended)) << "the order drops it too";
  // The exited session keeps its place in the saved layout beside the live one; just the closed
  // one is gone.
  EXPECT_EQ(saved_state().workspace.entry_ids.size(), 2u);

  fs::remove(services_.state_file);
  EXPECT_EQ(backend.desktop_state(), state);
  EXPECT_TRUE(fs::exists(services_.state_file)) << "saved even when nothing changed";
}

// A folder in the state file's place, then a link to itself in its lock's: each cause is logged once as an
// error, however many polls and operations save.
TEST_F(DesktopBackendTest, AFailingSaveIsLoggedOncePerCauseAtErrorLevel) {
  auto& backend = start();
  // A folder with something in it can neither be opened for writing nor be replaced by renaming a
  // file over it, so the saves keep failing.
  fs::create_directories(services_.state_file / "occupied");
  test_support::LogCapture errors(log_targets::kBackend, spdlog::level::err);
  const std::string failure = "desktop state " + services_.state_file.string() + " not saved: ";

  for (int poll = 0; poll < 4; ++poll) (void)backend.desktop_state();
  (void)backend.delete_history({"quenderly:/nowhere"});
  // Four polls and one delete, which saves even when it finds no entry, make five failed saves
  // with the same cause and one message.
  ASSERT_EQ(errors.messages().size(), 1u) << ::testing::PrintToString(errors.messages());
  EXPECT_TRUE(errors.messages()[0].starts_with(failure)) << errors.messages()[0];

  fs::remove_all(services_.state_file);
  const fs::path lock = services_.state_file.string() + ".lock";
  // Whatever stands at the lock's path has to go first, since a link cannot be created over an
  // existing name.
  fs::remove(lock);
  // Opening a link that points to itself fails with a loop error, a cause different from the
  // folder's.
  fs::create_symlink(lock, lock);
  for (int poll = 0; poll < 3; ++poll) (void)backend.desktop_state();
  ASSERT_EQ(errors.messages().size(), 2u) << "the cause changed";
  EXPECT_TRUE(errors.messages()[1].starts_with(failure)) << errors.messages()[1];

  // With both obstacles gone the save succeeds, and the message count stays at two.
  fs::remove(lock);
  (void)backend.desktop_state();
  EXPECT_TRUE(fs::exists(services_.state_file));
  EXPECT_EQ(errors.messages().size(), 2u);
}

// Each poll reads a store once, whatever the number of entries without a resume id.
TEST_F(DesktopBackendTest, APollReadsEachConversationStoreOnce) {
  PathHistory history;
  for (int i = 0; i < 20; ++i) {
    const std::string path = "/w/game-" + std::to_string(i);
    // Odd numbers are Codex and even ones Claude, ten each, all with an empty resume id so that
    // each would need a lookup.
    history.push_back(
        {"quenderly:" + path, path, 5, i % 2 ? TerminalTarget::Codex : TerminalTarget::Claude, ""});
  }
  write_state({history, {}, {}});
  int reads = 0;
  // The fixture's function is copied out before the member is replaced; calling the member from
  // inside its replacement would recurse without end.
  const auto read = services_.read_agent_conversations;
  services_.read_agent_conversations = [&](TerminalTarget target) {
    ++reads;
    return read(target);
  };
  auto& backend = start();

  // Reads made during the start do not count, only those of the one poll that follows.
  reads = 0;
  (void)backend.desktop_state();
  EXPECT_EQ(reads, 2) << "codex and claude, each once";
}

// Clients create sessions (registry first, then the order) while desktop-state requests are under
// way: no request may take a new window for an ended one.
TEST_F(DesktopBackendTest, SessionsAddedDuringStateRequestsKeepTheirWindows) {
  auto& backend = start();
  constexpr std::size_t kSessions = 6;
  std::atomic<bool> creating = true;
  // Polls back to back on a second thread, so that some requests are likely to fall between a
  // session's registration and its entry in the order.
  auto requests = std::async(std::launch::async, [&] {
    while (creating) (void)backend.desktop_state();
  });
  std::vector<SessionId> created;
  for (std::size_t i = 0; i < kSessions; ++i) {
    auto session = workspace_->create_and_show(
        {folder("late" + std::to_string(i)), std::nullopt, std::nullopt, TerminalTarget::Shell, ""});
    ASSERT_TRUE(session.ok()) << session.error().chain();
    created.push_back(session->id);
  }
  // Clearing the flag ends the loop, and get() waits for the request under way, so the state read
  // next has no other request beside it.
  creating = false;
  requests.get();
  const DesktopState state = backend.desktop_state();
  ASSERT_EQ(state.window_states.size(), kSessions);
  for (std::size_t i = 0; i < kSessions; ++i) {
    EXPECT_TRUE(in_view(workspace_view(), created[i])) << i;
    // The windows also keep the order in which the sessions were created.
    EXPECT_EQ(state.window_states[i].session_id, created[i]) << i;
  }
}

TEST_F(DesktopBackendTest, ASuccessfulUpgradeRestartsTheGameAgentWindows) {
  const fs::path npm = dir_.path() / "bin" / "npm";
  // This npm succeeds without doing anything. The fixture puts its folder first on PATH, so it is
  // found before an installed one.
  std::ofstream(npm) << "#!/bin/sh\nexit 0\n";
  fs::permissions(npm, fs::perms::owner_all);
  auto& backend = start({{"1.0", "2.0"}});
  const auto game =
      backend.open_workspace(TerminalTarget::Quenderly, folder("game"), std::nullopt, std::nullopt);
  const auto shell =
      backend.open_workspace(TerminalTarget::Shell, folder("shell"), std::nullopt, std::nullopt);
  ASSERT_TRUE(game.ok() && shell.ok());
  // The folder is noted now because the restart removes this session from the registry, and its
  // info with it.
  const std::string game_folder = info(*game).cwd;
  ASSERT_TRUE(backend.confirm_upgrade().ok());

  DesktopState state;
  // Waiting ends at the first reply that shows 90 percent, so state holds that very reply. One
  // more poll moves the upgrade on to 100, as checked at the end.
  ASSERT_TRUE(test_support::eventually(
      [&] {
        state = backend.desktop_state();
        return state.upgrade.progress_percent == 90;
      },
      20s))
      << state.upgrade.message;
  EXPECT_EQ(state.upgrade.message, "升级成功，正在刷新窗口并重新加载新版本程序...");
  EXPECT_FALSE(registry_.session_info(*game)) << "the restart ran before the reply came back";

  // The restarted agent has a new session id, so it is found by its target instead.
  std::vector<SessionInfo> game_agents;
  for (const auto& session : registry_.list_sessions()) {
    if (session.target == TerminalTarget::Quenderly) game_agents.push_back(session);
  }
  ASSERT_EQ(game_agents.size(), 1u);
  EXPECT_EQ(game_agents[0].cwd, game_folder);
  EXPECT_TRUE(in_view(workspace_view(), game_agents[0].id));
  EXPECT_TRUE(registry_.session_info(*shell)) << "other sessions stay";

  const DesktopState after = backend.desktop_state();
  EXPECT_EQ(after.upgrade.progress_percent, 100);
  // The count of 1 covers the game agent's window; the shell was not restarted.
  EXPECT_EQ(after.upgrade.message, "升级成功，已重启 1 个窗口。可以点 x。");
  EXPECT_TRUE(backend.dismiss_upgrade()->ok);
}

// The whole relay road against our fake relay service: captcha, login, relay session and pairing.
TEST_F(DesktopBackendTest, TheRelayLogsInAndOffersAPairingLinkAsTheStateIsPolled) {
  test_support::FakeRelayService relay;
  // Each path gets its canned reply before the backend starts, so the first request already finds
  // an answer.
  relay.reply("/api/member/captcha", 200, R"({"captchaKey":"ck","captchaImage":"iVBOR"})");
  relay.reply("/api/member/login", 200, R"({"code":0,"data":{"token":"business-1"}})");
  relay.reply("/api/relay/bind-code", 200, R"({"code":0,"data":{"bind_code":"B7"}})");
  config_.relay.enabled = true;
  config_.relay.base_url = relay.base_url();
  auto& backend = start();

  DesktopState state = backend.desktop_state();
  EXPECT_TRUE(state.relay.auth_required);
  // The captcha arrives after the poll that found it missing, so polling goes on until its key
  // shows.
  ASSERT_TRUE(
      test_support::eventually([&] { return backend.desktop_state().relay.captcha_key == "ck"; }, 10s));
  EXPECT_EQ(relay.requests_for("/api/member/captcha").size(), 1u) << "a held captcha is not asked for again";

  // The first field is empty and the code has blanks around it; the login has to succeed all the
  // same.
  auto login = backend.relay_login({"", " 1234 "});
  ASSERT_TRUE(login.ok()) << login.error().chain();
  ASSERT_TRUE(test_support::eventually(
      [&] {
        state = backend.desktop_state();
        return !state.relay.pairing_qr_svg.empty() && state.relay.bound_host_device_id != "";
      },
      20s))
      << state.relay.status;
  EXPECT_TRUE(state.relay.business_token_ready);
  // The token from the login reply is also kept in the data folder.
  EXPECT_EQ(load_relay_state(data_folder()), "business-1");
  // The address is percent-encoded inside the link: "://" turns into "%3A%2F%2F". The prefix stops
  // at the colon before the port, which differs between runs.
  EXPECT_TRUE(state.relay.pairing_link.starts_with("agent-relay://bind?base_url=http%3A%2F%2F127.0.0.1%3A"));
  EXPECT_NE(state.relay.pairing_link.find("&bind_code=B7&host_device_id="), std::string::npos);

  // A frame type that the relay chooses says nothing about the login.
  relay.push_text(R"({"type":"auth.token.expired"})");
  // The status proves that the frame was handled; only then does it mean something that the token
  // is still there.
  ASSERT_TRUE(test_support::eventually(
      [&] {
        state = backend.desktop_state();
        return state.relay.status == "relay message auth.token.expired";
      },
      10s))
      << state.relay.status;
  EXPECT_TRUE(state.relay.business_token_ready);
  EXPECT_EQ(load_relay_state(data_folder()), "business-1");

  const auto refreshed = backend.refresh_pairing();
  ASSERT_TRUE(refreshed.ok()) << refreshed.error().chain();
  EXPECT_EQ(refreshed->message, "pairing refreshed");
  state = backend.desktop_state();
  EXPECT_EQ(state.relay.pairing_link, "") << "no link until the new bind code arrives";
}

// The account's name and password never leave while the configuration disables the relay.
TEST_F(DesktopBackendTest, ADisabledRelayRefusesLoginAndPairingAndSendsNothing) {
  test_support::FakeRelayService relay;
  // The service is running and a password is configured, so a request sent by mistake would reach
  // the service and be recorded.
  config_.relay.enabled = false;
  config_.relay.base_url = relay.base_url();
  config_.relay.password = "config-password";
  auto& backend = start();
  (void)backend.desktop_state();
  const auto login = backend.relay_login({"key", "1234"});
  ASSERT_FALSE(login.ok());
  EXPECT_EQ(login.error().message(), "relay is disabled");
  const auto pairing = backend.refresh_pairing();
  ASSERT_FALSE(pairing.ok());
  EXPECT_EQ(pairing.error().message(), "relay is disabled");
  // Gives a request started in the background time to arrive before the record is checked.
  std::this_thread::sleep_for(200ms);
  (void)backend.desktop_state();
  EXPECT_TRUE(relay.requests().empty());
}

}  // namespace
}  // namespace brovanthe
