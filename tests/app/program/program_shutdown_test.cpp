// The program's end while its requests wait on a game platform that never answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "app/program/program_home.h"
#include "app/program/program_process.h"
#include "fakes/fake_game_platform.h"
#include "platform/unique_fd.h"
#include "remote_gateway/gateway_fixture.h"
#include "test_support/eventually.h"
#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using test_support::ProgramProcess;
using test_support::stray_children;
using test_support::TestClient;
using test_support::WsTestClient;
namespace http = test_support::http;

// The reply's status, or 0 when the connection ended without one.
int login_status(std::uint16_t port) {
  try {
    return TestClient(port)
        .send(http::verb::post, "/api/velmora/login", {{"Content-Type", "application/json"}},
              R"({"id":"ada","password":"pw"})")
        .result_int();
  } catch (const boost::system::system_error&) {
    return 0;
  }
}

// Many more requests than the gateway has blocking threads wait on the stalled platform; the
// stop request must neither wait for each of them in turn nor for a second signal.
TEST(ProgramShutdownTest, RequestsQueuedOnAStalledPlatformDoNotHoldUpTheEnd) {
  struct Case {
    const char* what;
    int signals;
  };
  for (const Case& c : {Case{"one signal", 1}, Case{"a second signal during the close", 2}}) {
    test_support::TempDir dir;
    fakes::FakeGamePlatform platform;
    platform.delay_replies(10min);
    const std::uint16_t port = test_support::free_loopback_port();
    test_support::write_agent_toml(dir.path(), "127.0.0.1:" + std::to_string(port));
    ProgramProcess program(
        BROVANTHE_PROGRAM, {}, dir.path(),
        test_support::program_environment(dir.path(), "http://127.0.0.1:9", platform.base_url()));
    ASSERT_TRUE(test_support::serves_without_window(program)) << c.what << ": " << program.standard_error();
    ASSERT_TRUE(test_support::open_shell_running(port, "sleep 300")) << c.what;
    std::vector<std::future<int>> replies;
    for (int i = 0; i < 24; ++i) replies.push_back(std::async(std::launch::async, login_status, port));
    // Every blocking thread of the gateway waits on the platform; the rest are queued.
    ASSERT_TRUE(test_support::eventually([&] { return platform.requests().size() >= 8; }, 30s)) << c.what;

    for (int i = 0; i < c.signals; ++i) program.signal(SIGTERM);
    // Far below the stalled platform's time, far above the close's own.
    EXPECT_EQ(program.wait_for_exit(30s), 0) << c.what << ": " << program.standard_error();
    for (auto& reply : replies) EXPECT_NE(reply.get(), 200) << c.what;
    EXPECT_EQ(stray_children(), std::vector<pid_t>{}) << c.what;
  }
}

// Input a program never reads waits in its session's queue for the writer's stall limit (10 s),
// and the close waits for the work that waits on it; the close must abandon that input instead.
TEST(ProgramShutdownTest, InputThatAProgramNeverReadsDoesNotHoldUpTheEnd) {
  test_support::TempDir dir;
  const std::uint16_t port = test_support::free_loopback_port();
  test_support::write_agent_toml(dir.path(), "127.0.0.1:" + std::to_string(port));
  ProgramProcess program(
      BROVANTHE_PROGRAM, {}, dir.path(),
      test_support::program_environment(dir.path(), "http://127.0.0.1:9", "http://127.0.0.1:9"));
  ASSERT_TRUE(test_support::serves_without_window(program)) << program.standard_error();
  // In raw mode the terminal keeps what is not read, so a large input stalls. The shell names its
  // terminal (in HOME, the test's folder), where the test sees the input arrive.
  const auto id = test_support::open_shell_running(port, "stty raw -echo; tty > ~/tty; sleep 300");
  ASSERT_TRUE(id);
  std::string tty;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        tty = test_support::read_file(dir.path() / "tty");
        return tty.ends_with('\n');
      },
      10s));
  tty.pop_back();
  WsTestClient client(port);
  client.send_text(
      nlohmann::json{{"type", "input"}, {"session_id", *id}, {"data", std::string(1 << 20, 'x')}}.dump());
  {
    // Bytes waiting in the terminal: the write has begun, and far more than its queue holds is left.
    const platform::UniqueFd terminal(::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(terminal.valid()) << tty;
    ASSERT_TRUE(test_support::eventually(
        [&] {
          int waiting = 0;
          return ::ioctl(terminal.get(), FIONREAD, &waiting) == 0 && waiting > 0;
        },
        30s));
  }

  program.signal(SIGTERM);
  // The bound the close must keep (5 s and the sessions' hang-up grace), with a second to spare:
  // well below the stall limit the input would otherwise wait out.
  EXPECT_EQ(program.wait_for_exit(7s), 0) << program.standard_error();
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
}

// The stop ends every session at once, beside the gateway's release: what each session's shell left
// running past its hang-up (a disowned job, in a process group of its own) ends with the program.
TEST(ProgramShutdownTest, TheStopEndsWhatEverySessionRan) {
  test_support::TempDir dir;
  const std::uint16_t port = test_support::free_loopback_port();
  test_support::write_agent_toml(dir.path(), "127.0.0.1:" + std::to_string(port));
  ProgramProcess program(
      BROVANTHE_PROGRAM, {}, dir.path(),
      test_support::program_environment(dir.path(), "http://127.0.0.1:9", "http://127.0.0.1:9"));
  ASSERT_TRUE(test_support::serves_without_window(program)) << program.standard_error();
  for (int i = 0; i < 3; ++i) {
    const auto id = test_support::open_shell_running(port, "sleep 301 & disown; echo job=star''ted");
    ASSERT_TRUE(id);
    ASSERT_TRUE(test_support::eventually(
        [&] {
          return TestClient(port).send(http::verb::get, "/api/terminal/" + *id).body().find("job=started") !=
                 std::string::npos;
        },
        10s));
  }

  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_for_exit(7s), 0) << program.standard_error();
  // The hang-up reaches the jobs before the program ends; they may take a moment to go.
  EXPECT_EQ(stray_children({}, 5s), std::vector<pid_t>{});
}

}  // namespace
}  // namespace brovanthe
