/*
 * Sends client messages through handle_relay_client_message to a workspace over a real
 * TerminalRegistry running /bin/sh, and checks the reply to each. The messages go through ask(),
 * which blocks until the handler's callback has delivered the reply. Tests that need a live
 * session first call create_shell() and put the id it returns in later messages. No socket or
 * worker takes part: the pusher is there to supply the phone's watches the handler takes, and
 * nothing here reads its channel.
 */
#include "app/relay/relay_message_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/relay/relay_view_pusher.h"
#include "app/relay/relay_worker.h"
#include "base/base64.h"
#include "test_support/eventually.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;
using Server = WsServerMessage;
using test_support::TempDir;

// A well-formed id, so that parsing succeeds and a failure comes from looking up the session, not
// from reading the id.
const SessionId kUnknown = *SessionId::parse("6f1c1d2e-0000-4000-8000-000000000001");

class RelayMessageHandlerTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the shells are closed while the registry and the
  // pusher still exist.
  ~RelayMessageHandlerTest() override {
    for (const auto& session : registry_.list_sessions()) (void)registry_.close_session(session.id);
  }

  // The reply, whichever thread gives it.
  template <typename Message>
  Server ask(Message message) {
    // Shared because the callback may run on another thread: get() can return while set_value is
    // still finishing there, and the callback's own reference keeps the promise alive until it is
    // done. A second reply to one message would throw, as a promise takes one value.
    auto made = std::make_shared<std::promise<Server>>();
    auto reply = made->get_future();
    RelayViewPusher::PhoneWatches watches(pusher_, "phone-1");
    handle_relay_client_message(*workspace_, std::nullopt, watches, Client{std::move(message)},
                                [made](Server value) { made->set_value(std::move(value)); });
    // Waits without a limit, so ask() is for messages that get a reply.
    return reply.get();
  }
  SessionId create_shell() {
    // The spaces around the path are deliberate: the snapshot test compares the session's cwd with
    // the bare folder, so they must be trimmed on the way.
    const auto reply =
        ask(Client::CreateSession{TerminalTarget::Shell, "  " + folder_.path().string() + " ", {}});
    const auto* workspace = std::get_if<Server::Workspace>(&reply.value);
    EXPECT_NE(workspace, nullptr);
    return *workspace->workspace.active_session_id;
  }
  std::string error_of(const Server& reply) {
    const auto* error = std::get_if<Server::Error>(&reply.value);
    return error ? error->message : "(no error)";
  }

  TempDir folder_;
  // Declaration order matters from here on: the workspace and the pusher are built from the
  // registry, and the pusher takes the sender out of due_, so each must come after what it uses.
  TerminalRegistry registry_{"/bin/sh"};
  SharedWorkspaceHandle workspace_ = std::make_shared<SharedWorkspace>(registry_);
  std::pair<RelayOutboundSender, RelayOutboundReceiver> due_ = make_unbounded_channel<RelayOutbound>();
  RelayViewPusher pusher_{registry_, std::make_shared<RelayOutboundSender>(std::move(due_.first)),
                          RelayWorkerTiming{}.phone_silence};
};

TEST_F(RelayMessageHandlerTest, SnapshotsArePlainTextWithTheRelaysLineRules) {
  const SessionId id = create_shell();
  // Canonical, as the temporary folder's path may lead through a symbolic link.
  EXPECT_EQ(registry_.session_info(id)->cwd, std::filesystem::canonical(folder_.path()).string());
  ASSERT_EQ(std::get<Server::Ack>(ask(Client::Input{id, "seq 1 200\r"}).value).message, "input sent");
  const auto tail_text = [&](const Server& reply) {
    return std::get<Server::Terminal>(reply.value).terminal;
  };
  // The ack says that the input was sent, not that the shell has run it, so the output is polled
  // for. The newline before 200 keeps the echoed command "seq 1 200", where a space comes before
  // it, from matching.
  ASSERT_TRUE(test_support::eventually(
      [&] {
        return tail_text(ask(Client::Snapshot{id, {}, {}})).plain_text.find("\n200") != std::string::npos;
      },
      std::chrono::seconds(10)));

  const TerminalSnapshot tail = tail_text(ask(Client::Snapshot{id, {}, {}}));
  EXPECT_TRUE(tail.lines.empty());
  // 79 line breaks join 80 lines, what a snapshot gives when no count is asked for, though the
  // shell printed over 200.
  EXPECT_EQ(std::count(tail.plain_text.begin(), tail.plain_text.end(), '\n'), 79);
  // A large count reaches back past those 80 lines; only a lower bound is checked.
  const TerminalSnapshot capped = tail_text(ask(Client::Snapshot{id, {}, 100000}));
  EXPECT_TRUE(capped.lines.empty());
  EXPECT_GT(std::count(capped.plain_text.begin(), capped.plain_text.end(), '\n'), 150);
  // An offset of 0 without a count starts at the oldest line and again gives 80 lines.
  const TerminalSnapshot from_start = tail_text(ask(Client::Snapshot{id, 0, {}}));
  EXPECT_EQ(from_start.line_offset, 0u);
  EXPECT_EQ(std::count(from_start.plain_text.begin(), from_start.plain_text.end(), '\n'), 79);

  const auto resized = ask(Client::Resize{id, 100, 30});
  const auto* terminal = std::get_if<Server::Terminal>(&resized.value);
  ASSERT_NE(terminal, nullptr);
  EXPECT_EQ(terminal->terminal.columns, 100u);
  EXPECT_TRUE(terminal->terminal.lines.empty());
}

TEST_F(RelayMessageHandlerTest, FailuresAnswerWithTheOperationsText) {
  const std::string unknown = kUnknown.to_string();
  EXPECT_EQ(error_of(ask(Client::Snapshot{kUnknown, {}, {}})), "unknown session " + unknown);
  // The content is unreadable too, yet the reply names the session: it is looked up before the
  // image is decoded.
  EXPECT_EQ(error_of(ask(Client::UploadImage{kUnknown, "a.jpg", "not base64"})),
            "unknown session " + unknown);
  EXPECT_EQ(error_of(ask(Client::Resize{kUnknown, 80, 24})), "session " + unknown + " not found");
  EXPECT_EQ(error_of(ask(Client::Input{kUnknown, "x"})), "session " + unknown + " not found");
  EXPECT_EQ(error_of(ask(Client::Rename{kUnknown, "t"})), "session " + unknown + " not found");
  EXPECT_EQ(error_of(ask(Client::CloseSession{kUnknown})), "session " + unknown + " not found");
  EXPECT_EQ(error_of(ask(Client::CreateSession{TerminalTarget::Shell, "/no/such/folder", {}})),
            "cwd /no/such/folder does not exist");
  EXPECT_EQ(std::get<Server::Ack>(ask(Client::Ping{}).value).message, "pong");
  // Focusing an unknown session is no error: the reply is the workspace as it stands, here empty,
  // and nothing becomes active.
  const auto focused = ask(Client::Focus{kUnknown});
  EXPECT_EQ(std::get<Server::Workspace>(focused.value).workspace, WorkspaceSnapshot{});
  EXPECT_EQ(workspace_->view().active_session_id, std::nullopt);
}

TEST_F(RelayMessageHandlerTest, ImagesAreStoredInTheSessionsFolderAndClosingLeavesTheOrder) {
  const SessionId id = create_shell();
  const std::string jpeg = std::string("\xFF\xD8\xFF", 3) + "rest";
  // The bytes decide, not the name: JPEG content under a .PNG name is stored. The blanks around
  // the base64 text are accepted.
  const auto stored = ask(Client::UploadImage{id, "Screen Shot 2024.PNG", "  " + encode_base64(jpeg) + "\n"});
  const auto* image = std::get_if<Server::ImageStored>(&stored.value);
  ASSERT_NE(image, nullptr) << error_of(stored);
  const std::filesystem::path path = image->path;
  EXPECT_EQ(path.parent_path().filename(), ".brovanthe-uploads");
  // rfind with position 0 tests for a prefix: the name is lower-cased, its spaces become hyphens,
  // and more follows the last hyphen.
  EXPECT_EQ(path.filename().string().rfind("screen-shot-2024-", 0), 0u) << path;
  // Two bytes of the three-byte JPEG start are not enough.
  EXPECT_EQ(error_of(ask(Client::UploadImage{id, "a.jpg", encode_base64("\xFF\xD8")})),
            "uploaded file is not a jpg image");

  const auto closed = ask(Client::CloseSession{id});
  EXPECT_TRUE(std::get<Server::Workspace>(closed.value).workspace.windows.empty());
}

}  // namespace
}  // namespace brovanthe
