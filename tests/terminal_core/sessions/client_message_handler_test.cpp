#include "terminal_core/sessions/client_message_handler.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "test_support/eventually.h"
#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;
using Server = WsServerMessage;

class ClientMessageHandlerTest : public ::testing::Test {
 protected:
  ~ClientMessageHandlerTest() override { (void)workspace_.registry().close_all_sessions(); }

  // The reply to come, whichever thread gives it.
  std::future<Server> send(Client message) {
    auto made = std::make_shared<std::promise<Server>>();
    auto reply = made->get_future();
    handler_.handle(std::move(message),
                    [made](ClientReply value) { made->set_value(std::get<Server>(std::move(value))); });
    return reply;
  }
  Server ask(Client message) { return send(std::move(message)).get(); }

  // A shell session that runs `command`, which prints "ready" once it reads its input.
  SessionId open_program(const std::string& command) {
    const auto created = ask({Client::CreateSession{TerminalTarget::Shell, folder_.path().string(), {}}});
    const SessionId id = *std::get<Server::Workspace>(created.value).workspace.active_session_id;
    ask({Client::Input{id, command + "\r"}});
    EXPECT_TRUE(shows(id, "ready"));
    return id;
  }

  // Whether the session's screen comes to show `text`.
  bool shows(const SessionId& id, const std::string& text) {
    return test_support::eventually(
        [&] {
          const auto shown = ask({Client::Snapshot{id, {}, {}}});
          return std::get<Server::Terminal>(shown.value).terminal.plain_text.find(text) != std::string::npos;
        },
        std::chrono::seconds(10));
  }

  // A shell session whose program then reads none of its input: in raw mode the terminal keeps what
  // is not read, so a large write stalls.
  SessionId open_program_that_reads_nothing() {
    return open_program("stty raw -echo; echo re''ady; sleep 100");
  }

  test_support::TempDir folder_;
  SharedWorkspace workspace_{TerminalRegistry("/bin/sh")};
  ClientMessageHandler handler_{workspace_, ClientRules{}};
};

// Input waits on the session's own queue: the caller goes on at once and is
// answered once the write has ended.
TEST_F(ClientMessageHandlerTest, InputToAProgramThatReadsNothingHoldsNoCaller) {
  const SessionId id = open_program_that_reads_nothing();
  auto input = send({Client::Input{id, std::string(1 << 20, 'x')}});
  auto ping = send({Client::Ping{}});
  // Well short of the ten seconds a stalled write may take, yet room for a loaded machine.
  ASSERT_EQ(ping.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(std::get<Server::Ack>(ping.get().value).message, "pong");
  EXPECT_EQ(input.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  ASSERT_TRUE(workspace_.registry().close_session(id));
  const auto written = input.get();
  const auto* error = std::get_if<Server::Error>(&written.value);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message, "failed to write to pty");
}

// A paste reaches a program between the paste's marks only while the program has
// bracketed paste on; typed keys never do. The program stores the bytes it
// reads as the terminal gives them.
TEST_F(ClientMessageHandlerTest, APasteIsMarkedOnlyForAProgramThatAskedForIt) {
  struct Case {
    const char* name;
    const char* mode;  // printed by the program before it reads
    std::string received;
  };
  const Case cases[] = {
      {"bracketed paste on", "\\033[?2004h", "a\r\x1b[200~one\ntwo\n\x1b[201~z"},
      {"bracketed paste off", "", "a\rone\x1b[201~\ntwo\nz"},
  };
  for (const Case& c : cases) {
    const auto file = folder_.path() / "received";
    const SessionId id =
        open_program(fmt::format("printf '{}'; stty raw -echo; echo re''ady; head -c {} > {}; "
                                 "stty sane; printf '\\033[?2004l'; echo do''ne",
                                 c.mode, c.received.size(), file.string()));
    ask({Client::Input{id, "a\r"}});
    ask({Client::Input{id, "one\x1b[201~\ntwo\n", true}});
    ask({Client::Input{id, "z"}});
    ASSERT_TRUE(shows(id, "done")) << c.name;
    EXPECT_EQ(test_support::read_file(file), c.received) << c.name;
    ASSERT_TRUE(workspace_.close(id)) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
