/*
 * Drives a WsPeer directly, with no socket: a message's text goes into the peer's answer
 * coroutine, the test thread runs the I/O context until the reply is there, and the bytes are
 * inflated if the reply says they were deflated. The peers a test builds share the fixture's
 * state, pool, stop flag and watch recorder, so one session serves both compression modes and the
 * recorded events add up across them.
 */
#include "remote_gateway/ws/ws_peer.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "remote_gateway/peer_inflate.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
using nlohmann::json;

class WsPeerTest : public ::testing::Test {
 protected:
  WsPeerTest() {
    state_.workspace = std::make_shared<SharedWorkspace>(TerminalRegistry("/bin/sh"));
    CreateSessionOptions options;
    options.cwd = folder_.path();
    auto created = state_.workspace->create_and_show(options);
    // Thrown because gtest's ASSERT macros cannot be used in a constructor; the test body then
    // never runs without a session.
    if (!created) throw std::runtime_error(created.error().chain());
    session_id_ = created->id.to_string();
  }
  ~WsPeerTest() override {
    // The pool is joined before the sessions are closed, so that no blocking work still uses one
    // of them.
    pool_.join();
    (void)state_.workspace->registry().close_all_sessions();
  }

  // The reply as the peer reads it, the I/O thread being this one.
  std::string answer(const WsPeer& peer, const std::string& text) {
    auto reply = asio::co_spawn(io_, peer.answer(text), asio::use_future);
    // A context that has run out of work stays stopped, and without the restart the second call's
    // run() would return at once. Work already queued is kept.
    io_.restart();
    // Returns only when the coroutine has finished, also when part of its work went to the pool,
    // so get() below has its result.
    io_.run();
    const WsReply sent = reply.get();
    return sent.deflated ? test_support::inflate_as_peer(*sent.bytes) : *sent.bytes;
  }

  test_support::TempDir folder_;
  GatewayState state_;
  std::string session_id_;
  asio::io_context io_;
  asio::thread_pool pool_{2};
  platform::StopFlag stopping_;
  // Where the peer's watches go: the connection's pusher in the gateway.
  struct RecordedWatches final : ViewWatches {
    bool watch(const SessionId& id, const ReplyWindow&) override {
      events.push_back("watch " + id.to_string());
      return true;
    }
    void unwatch(const SessionId& id) override { events.push_back("unwatch " + id.to_string()); }
    void typed(const SessionId& id) override { events.push_back("typed " + id.to_string()); }
    std::vector<std::string> events;
  } watches_;
};

// Each of the three places a message's work runs gives its one reply in the peer's form.
TEST_F(WsPeerTest, EveryMessageGetsItsOneReplyWhereverItsWorkRuns) {
  const struct {
    std::string text;
    std::string type;
    std::string message;
  } cases[] = {
      {R"({"type":"ping"})", "ack", "pong"},
      {"hello", "error", "expected value at line 1 column 1"},
      {R"({"type":"input","session_id":")" + session_id_ + R"(","data":"x"})", "ack", "input sent"},
      {R"({"type":"resize","session_id":")" + session_id_ + R"(","columns":90,"rows":30})", "ack",
       "terminal resized"},
      {R"({"type":"snapshot","session_id":")" + session_id_ + R"(","line_count":10})", "terminal", ""},
      {R"({"type":"snapshot","session_id":")" + session_id_ + R"("})", "terminal", ""},
      {R"({"type":"watch","session_id":")" + session_id_ + R"(","line_count":10})", "ack", "watching"},
      {R"({"type":"unwatch","session_id":")" + session_id_ + R"("})", "ack", "not watching"},
  };
  for (const auto compression : {WsPeerCompression::none, WsPeerCompression::deflate}) {
    const WsPeer peer(state_, compression, pool_, stopping_, watches_);
    const auto greeting = peer.greeting();
    EXPECT_EQ(json::parse(*greeting.bytes)["type"], "workspace");
    for (const auto& c : cases) {
      const auto reply = json::parse(answer(peer, c.text));
      EXPECT_EQ(reply["type"], c.type) << c.text << " gave " << reply.dump();
      // Terminal replies have no message to compare; for them only the type is checked.
      if (!c.message.empty()) {
        EXPECT_EQ(reply["message"], c.message) << c.text;
      }
    }
  }
  // Input tells the watches, so that what the user types into is pushed first.
  const std::vector<std::string> each = {"typed " + session_id_, "watch " + session_id_,
                                         "unwatch " + session_id_};
  // The cases run once for each compression mode against the same recorder, so the three events
  // are expected twice, six in all and in the order of the cases.
  std::vector<std::string> both = each;
  both.insert(both.end(), each.begin(), each.end());
  EXPECT_EQ(watches_.events, both);
}

// As for HTTP: what waits for the blocking pool once shutdown has begun is answered, not run.
TEST_F(WsPeerTest, BlockingWorkIsAnsweredNotRunOnceTheProgramCloses) {
  const WsPeer peer(state_, WsPeerCompression::none, pool_, stopping_, watches_);
  // Raised before the message is sent, so the close finds the flag already set.
  stopping_.raise();
  const auto closed =
      json::parse(answer(peer, R"({"type":"close_session","session_id":")" + session_id_ + R"("})"));
  EXPECT_EQ(closed, json({{"type", "error"}, {"message", "the program is closing"}}));
  // The fixture's session is still listed, so the close was answered without being carried out.
  EXPECT_EQ(state_.workspace->registry().list_session_fields().size(), 1U);
  EXPECT_EQ(json::parse(answer(peer, R"({"type":"ping"})"))["message"], "pong");
}

}  // namespace
}  // namespace brovanthe
