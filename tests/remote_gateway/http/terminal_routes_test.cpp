#include "remote_gateway/http/terminal_routes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/session_id.h"
#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/started_gateway.h"
#include "test_support/eventually.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::HttpReply;
using test_support::StartedGateway;
using test_support::TestClient;
namespace http = test_support::http;

class TerminalRoutesTest : public ::testing::Test {
 protected:
  // The settings are handed over while the gateway is built, so a derived fixture must have them
  // ready before this constructor runs.
  explicit TerminalRoutesTest(EnvironmentSettings settings = {})
      : gateway(
            {}, {}, [] { return std::optional<std::string>(); }, std::move(settings)) {}

  StartedGateway gateway;
  // Has to be declared after the gateway, since members are built in this order and the port is
  // asked for here.
  TestClient client{gateway.port()};

  HttpReply get(const std::string& path) { return client.send(http::verb::get, path); }
  // The expectations do not stop a failing call: a body that is not JSON then makes parse throw,
  // which ends the test.
  nlohmann::json get_json(const std::string& path) {
    const HttpReply reply = get(path);
    EXPECT_EQ(reply.result_int(), 200) << path;
    EXPECT_EQ(test_support::header_of(reply, "Content-Type"), "application/json") << path;
    return nlohmann::json::parse(reply.body());
  }
};

TEST_F(TerminalRoutesTest, EmptyRegistryAndOrder) {
  EXPECT_EQ(get("/api/sessions").body(), "[]");
  // With no session the active id is written as null, not left out.
  EXPECT_EQ(get("/api/workspace").body(), R"({"active_session_id":null,"windows":[]})");
}

TEST_F(TerminalRoutesTest, SessionsListsEveryLiveSession) {
  const SessionInfo first = gateway.open_shell();
  const SessionInfo second = gateway.open_shell();
  const auto sessions = get_json("/api/sessions");
  ASSERT_EQ(sessions.size(), 2u);
  std::set<std::string> ids;
  for (const auto& session : sessions) {
    ids.insert(session["id"].get<std::string>());
    EXPECT_EQ(session["target"], "shell");
    EXPECT_EQ(session["transport"], "pty");
  }
  // Compared as sets, so that the order of the list does not matter here.
  EXPECT_EQ(ids, (std::set<std::string>{first.id.to_string(), second.id.to_string()}));
}

// The list is written once and served again while nothing in it changes: each
// change must show in the very next list.
TEST_F(TerminalRoutesTest, SessionsListShowsEveryChange) {
  // Fetches the list anew at each call. A session that is not listed gives a null value, and a key
  // looked up in that gives null again, so a comparison with a title fails instead of throwing.
  const auto listed = [&](const SessionId& id) {
    for (const auto& session : get_json("/api/sessions")) {
      if (session["id"] == id.to_string()) return session;
    }
    return nlohmann::json();
  };
  const SessionInfo first = gateway.open_shell();
  ASSERT_EQ(listed(first.id)["title"], first.title);

  ASSERT_TRUE(gateway.registry().rename_session(first.id, "renamed").ok());
  EXPECT_EQ(listed(first.id)["title"], "renamed");

  const SessionInfo second = gateway.open_shell();
  EXPECT_EQ(get_json("/api/sessions").size(), 2u);
  ASSERT_TRUE(gateway.registry().close_session(second.id).ok());
  EXPECT_EQ(get_json("/api/sessions").size(), 1u);

  // Output reaches the list once the session's reader has drawn it.
  ASSERT_TRUE(gateway.registry().write_input(first.id, "echo list-$((6*7))\n").ok());
  // The shell works out 6*7 itself, so list-42 can come only from the command's output: the echoed
  // input still reads list-$((6*7)).
  EXPECT_TRUE(test_support::eventually(
      [&] { return listed(first.id)["output"].get<std::string>().find("list-42") != std::string::npos; },
      std::chrono::seconds(10)));
  ASSERT_TRUE(gateway.registry().write_input(first.id, "exit\n").ok());
  // A shell that ends by itself stays in the list with connected false, whereas the session closed
  // above left the list altogether. A missing entry would give null here, which does not equal
  // false.
  EXPECT_TRUE(test_support::eventually([&] { return listed(first.id)["connected"] == false; },
                                       std::chrono::seconds(10)));
}

TEST_F(TerminalRoutesTest, WorkspacePrunesClosedSessionsForGood) {
  const SessionInfo first = gateway.open_shell();
  const SessionInfo second = gateway.open_shell();
  const SessionInfo third = gateway.open_shell();
  auto workspace = get_json("/api/workspace");
  // The session opened last is the active one and stands last in the row, so of the three windows
  // it is windows[2] that has the focus.
  EXPECT_EQ(workspace["active_session_id"], third.id.to_string());
  ASSERT_EQ(workspace["windows"].size(), 3u);
  EXPECT_EQ(workspace["windows"][0]["session_id"], first.id.to_string());
  EXPECT_FALSE(workspace["windows"][0]["focused"].get<bool>());
  EXPECT_TRUE(workspace["windows"][2]["focused"].get<bool>());

  // Closed through another road: the order still names it until a snapshot prunes it.
  ASSERT_TRUE(gateway.registry().close_session(second.id).ok());
  workspace = get_json("/api/workspace");
  // The closed session was not the active one, so the active place stays where it was.
  EXPECT_EQ(workspace["active_session_id"], third.id.to_string());
  ASSERT_EQ(workspace["windows"].size(), 2u);

  // Pruned from the row itself, not only from that view: focusing the gone id changes nothing, where
  // a ghost left in the row would take the active place and pass it to the first window.
  const SessionInfo fourth = gateway.open_shell();
  gateway.workspace().focus(second.id);
  const auto view = gateway.workspace().view();
  EXPECT_EQ(view.active_session_id, fourth.id);
  ASSERT_EQ(view.windows.size(), 3u);
  EXPECT_EQ(view.windows[0].session_id, first.id);
  EXPECT_EQ(view.windows[1].session_id, third.id);
  EXPECT_EQ(view.windows[2].session_id, fourth.id);
}

TEST_F(TerminalRoutesTest, TerminalGivesTheCachedSnapshotOr404Or400) {
  const SessionInfo session = gateway.open_shell();
  const auto snapshot = get_json("/api/terminal/" + session.id.to_string());
  EXPECT_EQ(snapshot["id"], session.id.to_string());
  EXPECT_EQ(snapshot["columns"], 120);
  EXPECT_EQ(snapshot["rows"], 32);

  // Other UUID forms name the same session.
  std::string upper = session.id.to_string();
  // toupper takes values in the range of unsigned char, and a plain char may be negative, hence
  // the inner cast. Digits and hyphens come back unchanged.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(get("/api/terminal/" + upper).result_int(), 200);

  // A fresh random id is well formed but names no session, so it passes the parsing and fails in
  // the lookup with 404. The malformed ids below do not get that far and give 400.
  const HttpReply unknown = get("/api/terminal/" + random_session_id().to_string());
  EXPECT_EQ(unknown.result_int(), 404);
  EXPECT_EQ(unknown.body(), R"({"error":"unknown session"})");

  for (const char* path : {"/api/terminal/abc", "/api/desktop/session-transcript/abc"}) {
    const HttpReply malformed = get(path);
    EXPECT_EQ(malformed.result_int(), 400) << path;
    EXPECT_TRUE(malformed.body().starts_with("Invalid URL: ")) << malformed.body();
    EXPECT_EQ(test_support::header_of(malformed, "Content-Type"), "text/plain; charset=utf-8");
  }
}

// The body is the same in both cases, so only the status tells an unknown session (404) from a
// known one that has no transcript to give (200).
TEST_F(TerminalRoutesTest, TranscriptOfUnknownAndNonCodexSessions) {
  const HttpReply unknown = get("/api/desktop/session-transcript/" + random_session_id().to_string());
  EXPECT_EQ(unknown.result_int(), 404);
  EXPECT_EQ(unknown.body(), R"({"available":false,"text":""})");

  const SessionInfo shell = gateway.open_shell();
  const HttpReply reply = get("/api/desktop/session-transcript/" + shell.id.to_string());
  EXPECT_EQ(reply.result_int(), 200);
  EXPECT_EQ(reply.body(), R"({"available":false,"text":""})");
}

// The home folder, made before the gateway that is given it.
struct FakeHome {
  test_support::TempDir home;

  // Copies the path of a folder that must already exist, so the home member has to be built before
  // this is called.
  EnvironmentSettings settings() const {
    EnvironmentSettings settings;
    settings.home = home.path();
    return settings;
  }
};

// A Codex session started to resume a conversation whose file lies under a fake home.
class CodexTranscriptTest : protected FakeHome, public TerminalRoutesTest {
 protected:
  // Bases are built in the order they are declared: FakeHome comes first, so its folder exists
  // when settings() is called for the second base. The gateway is therefore built before the
  // program below is written and PATH is changed, and both must be in place before open_codex is
  // called.
  CodexTranscriptTest() : TerminalRoutesTest(settings()) {
    const auto bin = home.path() / "bin";
    std::filesystem::create_directories(bin);
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is made executable. It only sleeps, which keeps the session open without any output of its
    // own.
    std::ofstream(bin / "codex") << "#!/bin/sh\nexec sleep 600\n";
    std::filesystem::permissions(bin / "codex", std::filesystem::perms::owner_all);
    // The folder goes in front, so that codex is found there first, and the rest of PATH stays for
    // sleep.
    path_.emplace(
        std::vector<test_support::ScopedEnv::Assignment>{{"PATH", bin.string() + ":" + std::getenv("PATH")}});
  }

  // The id becomes part of the file name: conv-1 gives rollout-conv-1.jsonl. A second call with
  // the same id replaces the file's content.
  void write_conversation(const std::string& id, const std::string& lines) {
    const auto folder = home.path() / ".codex" / "sessions" / "2025" / "01";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ("rollout-" + id + ".jsonl")) << lines;
  }

  // Without an id no conversation is resumed. A failure throws because the ASSERT macros return
  // without a value and cannot be used in a function that gives one.
  SessionInfo open_codex(std::optional<std::string> resume) {
    auto session = gateway.registry().create_session({.cwd = std::nullopt,
                                                      .title = std::nullopt,
                                                      .resume_session_id = resume,
                                                      .target = TerminalTarget::Codex,
                                                      .notice = ""});
    if (!session) throw std::runtime_error(session.error().chain());
    return *session;
  }

  // Empty until the constructor has made the folder that the value names. As a member of the
  // derived fixture it is destroyed before the gateway and the home folder.
  std::optional<test_support::ScopedEnv> path_;
};

TEST_F(CodexTranscriptTest, ResumedConversationIsSentUntrimmed) {
  write_conversation("conv-1", R"({"type":"event_msg","payload":{"type":"user_message","message":"hello"}})"
                               "\n"
                               R"({"type":"event_msg","payload":{"type":"agent_message","message":" hi "}})"
                               "\n");
  const SessionInfo session = open_codex("conv-1");
  // Makes sure first that the id reached the command, so that a missing transcript below is not
  // put down to a session that resumed nothing.
  ASSERT_NE(session.command.find("resume conv-1"), std::string::npos) << session.command;
  const auto reply = get_json("/api/desktop/session-transcript/" + session.id.to_string());
  // Each message gets a mark for its speaker and a blank line parts the two. The spaces around "
  // hi " in the file do not show in the text.
  EXPECT_EQ(reply, nlohmann::json::parse(R"({"available":true,"text":"› hello\n\n• hi"})"));
}

TEST_F(CodexTranscriptTest, NoResumeIdOrNoConversationIsUnavailable) {
  write_conversation("conv-2", R"({"type":"session_meta"})");
  // Three ways to have nothing to show: no id was given, the file holds a line that is no message,
  // or there is no file for the id. All three give the same answer, with 200 because the session
  // itself is known.
  for (const auto& resume : {std::optional<std::string>(), std::optional<std::string>("conv-2"),
                             std::optional<std::string>("conv-missing")}) {
    const SessionInfo session = open_codex(resume);
    const HttpReply reply = get("/api/desktop/session-transcript/" + session.id.to_string());
    EXPECT_EQ(reply.result_int(), 200) << resume.value_or("none");
    EXPECT_EQ(reply.body(), R"({"available":false,"text":""})") << resume.value_or("none");
  }
}

}  // namespace
}  // namespace brovanthe
