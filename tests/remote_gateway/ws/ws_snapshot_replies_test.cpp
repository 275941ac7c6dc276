/*
 * Checks that clients asking for the same window of a quiet terminal share one render and receive
 * identical text, compressed or not, and that a change in the session leads to a new render. The
 * replies are read through real connections, while the render behind them is fetched straight from
 * the gateway's registry and compared by pointer. That works only once the shell has stopped
 * printing, so the tests start from a terminal that has settled.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "remote_gateway/ws_gateway_fixture.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using nlohmann::json;
using test_support::eventually;
using test_support::TempDir;
using test_support::WsCompression;
using test_support::WsTestClient;

class WsSnapshotRepliesTest : public test_support::WsGatewayTest {
 protected:
  // A shell that has printed `lines` numbered coloured lines and gone quiet.
  std::string quiet_shell(WsTestClient& client, int lines = 40) {
    const std::string id = create_shell(client, folder_.path().string());
    client.ask({{"type", "input"},
                {"session_id", id},
                {"data", "i=0; while [ $i -lt " + std::to_string(lines) +
                             " ]; do i=$((i+1)); printf '\\033[3%dmline %d\\033[0m\\n' $((i%7)) $i; done; "
                             "echo done\r"}});
    EXPECT_TRUE(wait_for_line(client, id, "done"));
    // Two replies in a row with the same text mean the terminal has settled. Otherwise late
    // output, such as the next prompt, could cause a new render in the middle of a test.
    EXPECT_TRUE(eventually([&] { return text_of(client, tail(id)) == text_of(client, tail(id)); },
                           std::chrono::seconds(10)));
    return id;
  }

  static json tail(const std::string& id) {
    return {{"type", "snapshot"}, {"session_id", id}, {"line_count", 24}};
  }

  // Gives the reply unparsed, so that comparing two of them compares their exact text and not just
  // equal JSON values.
  static std::string text_of(WsTestClient& client, const json& message) {
    client.send_text(message.dump());
    return client.read_text();
  }

  // The render behind the replies to a snapshot message, held so that a new one is never at the
  // same address: the same as long as no asker of that window made a new one.
  std::shared_ptr<const TerminalSnapshot> render_of(const json& message) {
    // A field absent from the message stays unset here too. The window must equal the one the
    // gateway made from the same message, or the registry would be asked for a different render.
    ReplyWindow window;
    if (message.contains("start_line")) window.start_line = message["start_line"].get<std::uint64_t>();
    if (message.contains("line_count")) window.line_count = message["line_count"].get<std::uint64_t>();
    // The parsed id is dereferenced unchecked, so the message must hold a valid one.
    return state_.workspace->registry().shared_snapshot(
        *SessionId::parse(message["session_id"].get<std::string>()), window);
  }

  TempDir folder_;
};

TEST_F(WsSnapshotRepliesTest, CompressionIsAgreedOnlyWithClientsThatOfferIt) {
  WsTestClient offering(port(), {}, WsCompression::offered);
  EXPECT_NE(offering.extensions().find("permessage-deflate"), std::string::npos) << offering.extensions();
  WsTestClient plain(port(), {}, WsCompression::not_offered);
  EXPECT_EQ(plain.extensions(), "");
  EXPECT_EQ(offering.read_json()["type"], "workspace");
  EXPECT_EQ(plain.read_json()["type"], "workspace");
}

TEST_F(WsSnapshotRepliesTest, ClientsAskingForOneWindowShareOneRenderAndTheSameBytes) {
  WsTestClient compressed(port(), {}, WsCompression::offered);
  // Takes the workspace greeting off the connection, or the next read would return it in place of
  // a reply.
  compressed.read_text();
  WsTestClient plain(port(), {}, WsCompression::not_offered);
  plain.read_text();
  const std::string id = quiet_shell(compressed);

  const std::vector<json> windows = {
      {{"type", "snapshot"}, {"session_id", id}},
      tail(id),
      {{"type", "snapshot"}, {"session_id", id}, {"start_line", 2}, {"line_count", 10}},
  };
  for (const auto& window : windows) {
    const std::string first = text_of(compressed, window);
    // Fetched after the first reply and compared after two more, one to each client: an unchanged
    // pointer shows that neither of them caused a new render.
    const auto rendered = render_of(window);
    EXPECT_EQ(text_of(plain, window), first) << window.dump();
    EXPECT_EQ(text_of(compressed, window), first) << window.dump();
    EXPECT_EQ(render_of(window), rendered) << window.dump();
    EXPECT_GT(first.size(), 1024u) << "large enough to go compressed: " << window.dump();
  }

  test_support::TestClient http(port());
  const auto cached = text_of(plain, windows[0]);
  const auto served = http.send(boost::beast::http::verb::get, "/api/terminal/" + id);
  EXPECT_EQ(served.result_int(), 200u);
  EXPECT_EQ(json::parse(cached)["terminal"], json::parse(served.body()));
  // Stricter than the JSON comparison above: key order and spacing must match too, the WebSocket
  // reply being the HTTP body inside a small envelope.
  EXPECT_EQ(cached, R"({"type":"terminal","terminal":)" + served.body() + "}");
}

TEST_F(WsSnapshotRepliesTest, AChangeInTheSessionGivesAFreshReply) {
  auto client = open_client();
  const std::string id = quiet_shell(client);
  struct Case {
    const char* name;
    json message;
    std::function<bool(const json& terminal)> shows_it;
  };
  // The cases build on one another in a single session, and each predicate looks for something
  // that the terminal did not show before its message.
  const std::vector<Case> cases = {
      {"output",
       {{"type", "input"}, {"session_id", id}, {"data", "echo fresh-output\r"}},
       [](const json& terminal) {
         // The newline sets the output apart from the echoed command, where the same word follows
         // "echo " and does not begin a line.
         return terminal["plain_text"].get<std::string>().find("\nfresh-output") != std::string::npos;
       }},
      {"resize",
       {{"type", "resize"}, {"session_id", id}, {"columns", 77}, {"rows", 21}},
       [](const json& terminal) { return terminal["columns"] == 77 && terminal["rows"] == 21; }},
      {"rename",
       {{"type", "rename"}, {"session_id", id}, {"title", "renamed"}},
       [](const json& terminal) { return terminal["title"] == "renamed"; }},
  };
  for (const auto& c : cases) {
    const auto rendered = render_of(tail(id));
    client.ask(c.message);
    // Asked repeatedly, since the ack to an input can come before the shell has printed anything.
    EXPECT_TRUE(eventually([&] { return c.shows_it(json::parse(text_of(client, tail(id)))["terminal"]); },
                           std::chrono::seconds(10)))
        << c.name;
    EXPECT_NE(render_of(tail(id)), rendered) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
