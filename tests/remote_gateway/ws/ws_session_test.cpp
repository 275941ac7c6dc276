/*
 * Talks to a running gateway through a real WebSocket connection: each test sends JSON text
 * messages and compares the replies, often as whole values. A connection opens with an unasked
 * workspace reply, and after it each text message gets one reply in order, which is what lets a
 * test pair every send with the next read. Tests that need a terminal create a shell in a
 * temporary folder and wait for its output before they look at it, because an acknowledged input
 * has not necessarily been run yet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "remote_gateway/ws_gateway_fixture.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using nlohmann::json;
using test_support::TempDir;
using test_support::WsTestClient;

// Well formed, so that a message carrying it passes the parsing of the id and fails only at the
// lookup of the session.
constexpr const char* kUnknownId = "6f1c1d2e-0000-4000-8000-000000000001";

class WsSessionTest : public test_support::WsGatewayTest {};

// Keeps the order of the reply's windows, so comparing the result checks order as well as
// membership. The reply must be a workspace one: it is const here, and nlohmann's operator[] must
// not be given a key that a const object lacks.
std::vector<std::string> window_ids(const json& workspace_reply) {
  std::vector<std::string> ids;
  for (const auto& window : workspace_reply["workspace"]["windows"]) ids.push_back(window["session_id"]);
  return ids;
}

TEST_F(WsSessionTest, OpensWithOneWorkspaceAndAnswersOnlyTextMessages) {
  WsTestClient client(port());
  EXPECT_EQ(client.read_text(),
            R"({"type":"workspace","workspace":{"active_session_id":null,"windows":[]}})");
  // The content is a valid ping message, so the binary frame type is the only reason for it to
  // stay unanswered.
  client.send_binary("{\"type\":\"ping\"}");
  client.send_ping();
  client.send_pong();
  client.send_text(R"({"type":"ping"})");
  // Had the binary frame or the control frames been answered, that reply would come first.
  EXPECT_EQ(client.read_text(), R"({"type":"ack","message":"pong"})");
}

TEST_F(WsSessionTest, InvalidMessagesGetTheReadersTextAndTheConnectionStaysOpen) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string id = kUnknownId;
  // Columns count from 1: in {"type":"Ping"} the closing quote of the value is character 14, and
  // in {"type":"ping"} x the stray x is character 17. Faults in the fields beside the type, such
  // as a missing session_id or a negative columns, are reported without a position.
  const std::vector<Case> cases = {
      {"hello", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"42",
       "invalid type: integer `42`, expected internally tagged enum WsClientMessage at line 1 column 2"},
      {R"({"type":"Ping"})",
       "unknown variant `Ping`, expected one of `list_sessions`, `workspace`, `create_session`, `focus`, "
       "`close_session`, `rename`, `resize`, `input`, `upload_image`, `snapshot`, `ping`, `watch`, `unwatch` "
       "at "
       "line 1 column 14"},
      {R"({"type":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
      {"{}", "missing field `type` at line 1 column 2"},
      {R"({"type":"focus"})", "missing field `session_id`"},
      {R"({"type":"create_session"})", "missing field `target`"},
      {R"({"type":"resize","session_id":")" + id + R"(","columns":-1,"rows":2})",
       "invalid value: integer `-1`, expected usize"},
      {R"(["ping",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"type":"ping"} x)", "trailing characters at line 1 column 17"},
      {R"({"type":"ping","type":"ping"})", "duplicate field `type` at line 1 column 22"},
  };
  // One connection serves all the cases, so a message that made the gateway hang up would show in
  // the case after it.
  auto client = open_client();
  for (const auto& c : cases) {
    client.send_text(c.text);
    const auto reply = client.read_json();
    EXPECT_EQ(reply, json({{"type", "error"}, {"message", c.error}})) << "message: " << c.text;
  }
  // The last bad message is followed by a good one, as the loop alone would not notice a
  // connection lost after its final reply.
  EXPECT_EQ(client.ask({{"type", "ping"}}), json({{"type", "ack"}, {"message", "pong"}}));
}

TEST_F(WsSessionTest, DrivesAShellSessionThroughItsWholeLife) {
  TempDir folder;
  auto client = open_client();
  const auto created = client.ask(create_message(folder.path().string()));
  // Stops the test here if creation failed: an error reply has no workspace to take the id from.
  ASSERT_EQ(created["type"], "workspace") << created.dump();
  const std::string id = created["workspace"]["active_session_id"];
  EXPECT_EQ(window_ids(created), std::vector<std::string>{id});

  // The shell must have shown its prompt before the command is typed.
  ASSERT_TRUE(wait_for_prompt(client, id));
  // The ack only says that the input was passed on. What the command printed is waited for
  // separately.
  EXPECT_EQ(client.ask({{"type", "input"}, {"session_id", id}, {"data", "echo hi\r"}}),
            json({{"type", "ack"}, {"message", "input sent"}}));
  EXPECT_TRUE(wait_for_line(client, id, "hi"));

  const auto renamed = client.ask({{"type", "rename"}, {"session_id", id}, {"title", "build"}});
  EXPECT_EQ(renamed["type"], "session");
  EXPECT_EQ(renamed["session"]["title"], "build");
  EXPECT_EQ(renamed["session"]["id"], id);

  const auto resized = client.ask({{"type", "resize"}, {"session_id", id}, {"columns", 100}, {"rows", 30}});
  EXPECT_EQ(resized, json({{"type", "ack"}, {"message", "terminal resized"}}));
  // The resize ack carries no size, so the new one is read back from a snapshot; one line is
  // enough for that.
  const auto window = client.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 1}});
  EXPECT_EQ(window["terminal"]["columns"], 100);
  EXPECT_EQ(window["terminal"]["rows"], 30);

  const auto listed = client.ask({{"type", "list_sessions"}});
  ASSERT_EQ(listed["sessions"].size(), 1u);
  EXPECT_EQ(listed["sessions"][0]["title"], "build");

  // Closing answers with the workspace that remains. With the only session gone, the active id is
  // null, not absent, and the windows are an empty array.
  const auto closed = client.ask({{"type", "close_session"}, {"session_id", id}});
  EXPECT_EQ(closed, json({{"type", "workspace"},
                          {"workspace", {{"active_session_id", nullptr}, {"windows", json::array()}}}}));
}

TEST_F(WsSessionTest, WorkspaceOrderFollowsCreateFocusAndClose) {
  TempDir folder;
  auto client = open_client();
  const std::string first = create_shell(client, folder.path().string());
  const auto second_reply = client.ask(create_message(folder.path().string()));
  const std::string second = second_reply["workspace"]["active_session_id"];
  // A new window goes to the end of the order and becomes the active one.
  EXPECT_EQ(window_ids(second_reply), (std::vector<std::string>{first, second}));

  // Focus moves the active mark and leaves the order alone: the first session is still window 0
  // and the second window 1.
  const auto focused = client.ask({{"type", "focus"}, {"session_id", first}});
  EXPECT_EQ(focused["workspace"]["active_session_id"], first);
  EXPECT_EQ(focused["workspace"]["windows"][0]["focused"], true);
  EXPECT_EQ(focused["workspace"]["windows"][1]["focused"], false);

  // The session closed here is the focused one, so the focus has to pass to the window that is
  // left.
  const auto closed = client.ask({{"type", "close_session"}, {"session_id", first}});
  EXPECT_EQ(window_ids(closed), std::vector<std::string>{second});
  EXPECT_EQ(closed["workspace"]["active_session_id"], second);
}

// Any 64-bit size reaches the registry, whose clamp keeps the terminal sane.
TEST_F(WsSessionTest, HugeResizeIsClampedAndAcknowledged) {
  TempDir folder;
  auto client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  const auto resized =
      client.ask({{"type", "resize"}, {"session_id", id}, {"columns", UINT64_MAX}, {"rows", UINT64_MAX}});
  EXPECT_EQ(resized, json({{"type", "ack"}, {"message", "terminal resized"}}));
  // A line count of 0 is valid and gives an empty array; the size is reported all the same.
  const auto window = client.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 0}});
  // The ack above does not tell that the request was cut down. Only the snapshot shows the bounds
  // that were applied, 1000 columns and 500 rows.
  EXPECT_EQ(window["terminal"]["columns"], 1000);
  EXPECT_EQ(window["terminal"]["rows"], 500);
  EXPECT_EQ(window["terminal"]["lines"], json::array());
}

TEST_F(WsSessionTest, UnknownSessionIdsGetTheirErrorsAndChangeNothing) {
  TempDir folder;
  auto client = open_client();
  create_shell(client, folder.path().string());
  // Taken while a session exists, so that a message which wrongly acted on that session would show
  // in the comparison at the end.
  const auto before = client.ask({{"type", "workspace"}});
  const std::string id = kUnknownId;
  struct Case {
    json message;
    json reply;
  };
  // The wording depends on the message: close_session, rename, resize and input say "not found",
  // while upload_image and each form of snapshot say "unknown session". Focus is the exception and
  // gives no error, just the workspace as it was.
  const std::vector<Case> cases = {
      {{{"type", "close_session"}, {"session_id", id}},
       {{"type", "error"}, {"message", "session " + id + " not found"}}},
      {{{"type", "rename"}, {"session_id", id}, {"title", "x"}},
       {{"type", "error"}, {"message", "session " + id + " not found"}}},
      {{{"type", "resize"}, {"session_id", id}, {"columns", 80}, {"rows", 24}},
       {{"type", "error"}, {"message", "session " + id + " not found"}}},
      {{{"type", "input"}, {"session_id", id}, {"data", "x"}},
       {{"type", "error"}, {"message", "session " + id + " not found"}}},
      {{{"type", "upload_image"}, {"session_id", id}, {"file_name", "a.jpg"}, {"jpg_base64", "/9j/4A=="}},
       {{"type", "error"}, {"message", "unknown session " + id}}},
      {{{"type", "snapshot"}, {"session_id", id}}, {{"type", "error"}, {"message", "unknown session " + id}}},
      {{{"type", "snapshot"}, {"session_id", id}, {"line_count", 5}},
       {{"type", "error"}, {"message", "unknown session " + id}}},
      {{{"type", "snapshot"}, {"session_id", id}, {"start_line", 0}},
       {{"type", "error"}, {"message", "unknown session " + id}}},
      {{{"type", "focus"}, {"session_id", id}}, before},
  };
  for (const auto& c : cases) EXPECT_EQ(client.ask(c.message), c.reply) << "message: " << c.message.dump();
  EXPECT_EQ(client.ask({{"type", "workspace"}}), before);
}

TEST_F(WsSessionTest, SnapshotFieldsChooseTheLines) {
  TempDir folder;
  auto client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  client.ask(
      {{"type", "input"}, {"session_id", id}, {"data", "for i in 1 2 3 4 5 6 7 8; do echo line$i; done\r"}});
  ASSERT_TRUE(wait_for_line(client, id, "line8"));

  // With neither start_line nor line_count the reply is the cached one, which holds at most the
  // last 500 lines; the final check relies on that.
  const auto cached = client.ask({{"type", "snapshot"}, {"session_id", id}});
  const auto total = cached["terminal"]["total_lines"].get<std::uint64_t>();
  // The cases need this many lines: a tail of 5 must be full, and total - 2 is unsigned and would
  // wrap below 2. They also rely on the total staying as it was read here, so nothing more is
  // typed before they run.
  ASSERT_GE(total, 5u);
  struct Case {
    const char* name;
    json fields;
    std::uint64_t lines;
  };
  // With a total of 12, say, start_line 2 alone gives the 10 lines to the end, while start_line 22
  // lies beyond it and gives an empty list, not an error.
  const std::vector<Case> cases = {
      {"tail of 5", {{"line_count", 5}}, 5},
      {"tail of 0", {{"line_count", 0}}, 0},
      {"window from 1, 2 lines", {{"start_line", 1}, {"line_count", 2}}, 2},
      {"window from 2 to the end", {{"start_line", 2}}, total - 2},
      {"window beyond the end", {{"start_line", total + 10}, {"line_count", 3}}, 0},
  };
  for (const auto& c : cases) {
    json message = c.fields;
    message["type"] = "snapshot";
    message["session_id"] = id;
    const auto reply = client.ask(message);
    ASSERT_EQ(reply["type"], "terminal") << c.name;
    EXPECT_EQ(reply["terminal"]["lines"].size(), c.lines) << c.name;
  }
  EXPECT_EQ(cached["terminal"]["lines"].size(), std::min<std::uint64_t>(total, 500)) << "cached";
}

TEST_F(WsSessionTest, RenderedWindowsHoldAtMost5000Lines) {
  TempDir folder;
  auto client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  // The shell joins do''ne into "done", but the echo of the typed command still shows the quotes.
  // So "done" can match only the printed line, which comes after all of seq's output.
  client.ask({{"type", "input"}, {"session_id", id}, {"data", "seq 1 7000; echo do''ne\r"}});
  ASSERT_TRUE(wait_for_line(client, id, "done"));
  struct Case {
    const char* name;
    json fields;
    bool keeps_start;
  };
  const Case cases[] = {
      {"a huge tail", {{"line_count", 100000}}, false},
      {"a huge window", {{"start_line", 0}, {"line_count", 100000}}, true},
      {"from the start to the end", {{"start_line", 0}}, true},
  };
  for (const auto& c : cases) {
    json message = c.fields;
    message["type"] = "snapshot";
    message["session_id"] = id;
    const auto terminal = client.ask(message)["terminal"];
    const auto total = terminal["total_lines"].get<std::uint64_t>();
    // The 7000 numbers plus the command and its other output pass this. It also keeps total - 5000
    // below from wrapping.
    ASSERT_GT(total, 7000u) << c.name;
    EXPECT_EQ(terminal["lines"].size(), 5000u) << c.name;
    EXPECT_EQ(terminal["line_offset"], c.keeps_start ? 0 : total - 5000) << c.name;
  }
}

TEST_F(WsSessionTest, CreateSessionFolderRules) {
  auto client = open_client();
  // A folder made only of spaces counts as none given, and the session starts in the current
  // directory instead of failing.
  const auto blank = client.ask(create_message("   "));
  ASSERT_EQ(blank["type"], "workspace") << blank.dump();
  const auto listed = client.ask({{"type", "list_sessions"}});
  // The session's cwd comes with symbolic links resolved, so the expected path has to be canonical
  // too.
  EXPECT_EQ(listed["sessions"][0]["cwd"],
            std::filesystem::canonical(std::filesystem::current_path()).string());

  TempDir folder;
  const std::string missing = (folder.path() / "gone").string();
  EXPECT_EQ(client.ask(create_message(missing)),
            json({{"type", "error"}, {"message", "cwd " + missing + " does not exist"}}));
  // Still just the session from the blank folder: the failed creation left none behind.
  EXPECT_EQ(client.ask({{"type", "list_sessions"}})["sessions"].size(), 1u);
}

TEST_F(WsSessionTest, UploadedImageIsStoredInTheSessionFolder) {
  TempDir folder;
  auto client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  const auto stored = client.ask({{"type", "upload_image"},
                                  {"session_id", id},
                                  {"file_name", "Shot 1.png"},
                                  {"jpg_base64", "/9j/4A=="}});
  ASSERT_EQ(stored["type"], "image_stored") << stored.dump();
  EXPECT_EQ(stored["session_id"], id);
  // The path in the reply is opened directly below, which works because the gateway runs on the
  // same machine as the test.
  const std::filesystem::path path = stored["path"].get<std::string>();
  // The temporary folder may itself be reached through a symbolic link, hence the canonical form.
  EXPECT_EQ(path.parent_path(), std::filesystem::canonical(folder.path()) / ".brovanthe-uploads");
  // The stored name is built from the given one: "Shot 1.png" becomes lower case, its space a
  // hyphen and its extension is dropped, with more text following the last hyphen.
  EXPECT_TRUE(path.filename().string().starts_with("shot-1-")) << path;
  // Eight base64 characters stand for 6 bytes, less 2 for the two padding signs.
  EXPECT_EQ(std::filesystem::file_size(path), 4u);

  // The contents decide, not the name: the upload above was taken although its name ends in .png,
  // and this one is refused for its data.
  EXPECT_EQ(
      client.ask(
          {{"type", "upload_image"}, {"session_id", id}, {"file_name", "a"}, {"jpg_base64", "iVBORw=="}}),
      json({{"type", "error"}, {"message", "uploaded file is not a jpg image"}}));
}

}  // namespace
}  // namespace brovanthe
