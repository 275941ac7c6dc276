#include "remote_gateway/ws_message_handlers.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;

// Input is answered from its session's queue thread, after the call has
// returned: a caller that still sends it here gets a clear error at once.
TEST(WsMessageHandlersTest, InputSentForAnAnswerOnTheCallingThreadIsRefused) {
  test_support::TempDir folder;
  GatewayState state;
  state.workspace = std::make_shared<SharedWorkspace>(TerminalRegistry("/bin/sh"));
  CreateSessionOptions options;
  options.cwd = folder.path();
  const auto session = state.workspace->create_and_show(options);
  ASSERT_TRUE(session.ok()) << session.error().chain();

  const WsReply reply =
      answer_client_message(state, {Client::Input{session->id, "echo hi\r"}}, WsPeerCompression::none);
  const auto text = nlohmann::json::parse(*reply.bytes);
  EXPECT_EQ(text["type"], "error") << *reply.bytes;
  EXPECT_EQ(text["message"], "input is answered from its session's input queue") << *reply.bytes;

  const WsReply pong = answer_client_message(state, {Client::Ping{}}, WsPeerCompression::none);
  EXPECT_EQ(nlohmann::json::parse(*pong.bytes)["message"], "pong") << *pong.bytes;
  (void)state.workspace->registry().close_all_sessions();
}

}  // namespace
}  // namespace brovanthe
