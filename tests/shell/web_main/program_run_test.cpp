// The program itself, run as a user runs it on a machine without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/ws_test_client.h"
#include "shell/web_main/program_home.h"
#include "shell/web_main/program_process.h"
#include "test_support/eventually.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;
using test_support::ProgramProcess;
using test_support::stray_children;
using test_support::TestClient;
namespace http = test_support::http;

// Without the "[{seconds}] " of each line.
std::vector<std::string> ui_log_lines(const std::filesystem::path& file) {
  // Stays empty when the file can't be opened, so a missing log shows up as a failed comparison in
  // the tests.
  std::vector<std::string> lines;
  std::ifstream in(file);
  // Cuts after the first "] ", so later brackets in the message are kept: "[17] config loaded"
  // becomes "config loaded". This relies on each line having a stamp.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("] ") + 2));
  return lines;
}

std::vector<std::string> elevation_lines() {
  // Root has nothing to request, so the expected lines depend on the user who runs the tests.
  if (::geteuid() == 0) return {"desktop elevation already active"};
  return {"desktop elevation requested",
          "desktop elevation relaunch skipped: elevation relaunch is not supported on this platform"};
}

// The lines a start writes before the gateway is up, in order. A start that fails at the gateway
// ends with exactly these; one that succeeds goes on from them.
std::vector<std::string> start_lines() {
  std::vector<std::string> lines = elevation_lines();
  for (const char* line :
       {"desktop web shell startup", "config loaded", "upgrade check skipped for Velmora game shell",
        "startup upgrade preflight finished without updates", "startup upgrade preflight no updates"}) {
    lines.emplace_back(line);
  }
  return lines;
}

// A fresh home for one run: agent.toml in the working folder, the data folder beside it, no
// display.
class ProgramRunTest : public ::testing::Test {
 protected:
  ProgramProcess::EnvChanges environment() const {
    // Nothing reaches an outside service: both addresses refuse connections.
    return test_support::program_environment(dir_.path(), "http://127.0.0.1:9", "http://127.0.0.1:9");
  }

  // Follows from environment(), which sets APPDATA to the data folder; the program adds the rest
  // of the path.
  std::filesystem::path ui_log() const { return dir_.path() / "data" / "brovanthe" / "desktop-ui.log"; }

  test_support::TempDir dir_;
};

TEST_F(ProgramRunTest, AnInvalidListenAddressEndsTheStartWithStatusOne) {
  // The file itself is valid and only the address in it is not, so "config loaded" is still logged
  // and the failure comes when the gateway is started.
  test_support::write_agent_toml(dir_.path(), "bad");
  ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(), environment());
  ASSERT_EQ(program.wait_for_exit(30s), 1);
  // Only the beginning is compared, which leaves room for further causes after the first.
  EXPECT_TRUE(
      program.standard_error().starts_with("Error: failed to start remote gateway\n"
                                           "\n"
                                           "Caused by:\n"
                                           "    0: invalid listen address bad\n"))
      << program.standard_error();
  EXPECT_EQ(ui_log_lines(ui_log()), start_lines());
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
}

TEST_F(ProgramRunTest, WithoutADisplayItServesUntilSigtermThenEndsEverySession) {
  // The port is chosen before the start because the program reads it from agent.toml. The same
  // number then builds the addresses expected in its notice and log.
  const std::uint16_t port = test_support::free_loopback_port();
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port));
  auto program = std::make_unique<ProgramProcess>(BROVANTHE_PROGRAM, std::vector<std::string>{}, dir_.path(),
                                                  environment());
  // The notice is awaited before any request is made; a client that came earlier could find the
  // port not yet open.
  ASSERT_TRUE(test_support::serves_without_window(*program)) << program->standard_error();
  EXPECT_NE(program->standard_output().find("  desktop page  " + origin + "/desktop\n"), std::string::npos);
  EXPECT_NE(program->standard_output().find("  control page  " + origin + "/control\n"), std::string::npos);

  TestClient client(port);
  EXPECT_EQ(client.send(http::verb::get, "/api/health").result_int(), 200);
  const auto page = client.send(http::verb::get, "/desktop");
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_NE(page.body().find("<script>window.__DESKTOP_GATEWAY_BASE = \"\";"), std::string::npos);

  // A shell running a long command: ending the program must end both.
  test_support::WsTestClient socket(port);
  socket.send_text(R"({"type":"create_session","target":"shell"})");
  nlohmann::json reply;
  // The gateway sends an opening workspace message before it answers, so workspaces without
  // windows are skipped. Any other type, such as an error, ends the loop too and fails the next
  // check with its text.
  do reply = socket.read_json();
  while (reply["type"] == "workspace" && reply["workspace"]["windows"].empty());
  ASSERT_EQ(reply["type"], "workspace") << reply.dump();
  const std::string id = reply["workspace"]["active_session_id"];
  // The carriage return stands for the Enter key, without which the shell would not run the
  // command.
  socket.send_text(nlohmann::json{{"type", "input"}, {"session_id", id}, {"data", "sleep 300\r"}}.dump());
  // No reply to the input is read, so the terminal is polled over HTTP until the command's text
  // shows. Signalling earlier could end the program before the shell had received it.
  EXPECT_TRUE(eventually(
      [&] {
        return TestClient(port).send(http::verb::get, "/api/terminal/" + id).body().find("sleep 300") !=
               std::string::npos;
      },
      10s));

  // The HTTP client and the WebSocket are still open here, so the program has to end with peers
  // connected.
  program->signal(SIGTERM);
  // Status 0 asks for an orderly stop; a program that didn't handle SIGTERM would be killed by it
  // instead.
  ASSERT_EQ(program->wait_for_exit(30s), 0) << program->standard_error();
  // The command would run for five minutes if left alone, so a child that was left behind can't
  // have ended by itself before this check.
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
  // The constructor connects, so a throw means that nothing accepts connections on the port any
  // more.
  EXPECT_THROW(TestClient{port}, boost::system::system_error) << "the port is closed";

  std::vector<std::string> expected = start_lines();
  // These follow the common start lines. "gateway dropped" comes last and is the line the stop has
  // to add.
  expected.insert(expected.end(), {"remote gateway started", "desktop health check ok",
                                   "desktop shell url=" + origin + "/desktop",
                                   "desktop window skipped: no display", "gateway dropped"});
  std::vector<std::string> lines = ui_log_lines(ui_log());
  // How many of these lines appear depends on how quickly the gateway answers its health check, so
  // they are taken out before the exact comparison.
  std::erase_if(lines,
                [](const std::string& line) { return line.starts_with("desktop health check pending: "); });
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace brovanthe
