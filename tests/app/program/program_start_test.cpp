// The program's start with two game-agent windows to reopen and an account service that takes
// their registrations and does not answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/program/program_home.h"
#include "app/program/program_process.h"
#include "fakes/fake_account_service.h"
#include "remote_gateway/gateway_fixture.h"
#include "test_support/eventually.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using test_support::ProgramProcess;
using test_support::stray_children;
using test_support::TestClient;
namespace fs = std::filesystem;
namespace http = test_support::http;

constexpr std::string_view kRegister = "/api/client/register";

class ProgramStartTest : public ::testing::Test {
 protected:
  ProgramStartTest() {
    test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port_));
    std::string history;
    std::string windows;
    for (const char* name : {"first-game", "second-game"}) {
      const fs::path folder = dir_.path() / name;
      fs::create_directories(folder);
      games_.push_back(fs::canonical(folder).string());
      const std::string key = "\"quenderly:" + games_.back() + "\"";
      history += "[[path_history]]\nentry_id = " + key + "\npath = \"" + games_.back() +
                 "\"\nlast_access_epoch_secs = 5\nlast_target = \"quenderly\"\nresume_session_id = \"\"\n\n";
      windows += (windows.empty() ? "" : ", ") + key;
    }
    fs::create_directories(state_file().parent_path());
    std::ofstream(state_file()) << history << "[workspace]\nentry_ids = [" << windows
                                << "]\nactive_entry_id = \"\"\n";
    // The stall holds every reply of the test's run: no registration can end on its own.
    account_.delay_replies(10min);
  }

  fs::path state_file() const { return dir_.path() / "data" / "brovanthe" / "desktop-state.toml"; }

  // Started once the stand-in for the game agent is on the PATH, which the reopened windows run.
  std::unique_ptr<ProgramProcess> start() {
    auto environment =
        test_support::program_environment(dir_.path(), account_.base_url(), "http://127.0.0.1:9");
    environment["PATH"] = std::string(STAND_IN_AGENT_DIR) + ":" + std::getenv("PATH");
    return std::make_unique<ProgramProcess>(BROVANTHE_PROGRAM, std::vector<std::string>{}, dir_.path(),
                                            environment);
  }

  // The first window's registration has reached the account service, which holds it unanswered,
  // and meanwhile the gateway serves.
  void expect_health_while_the_first_registration_waits(const ProgramProcess& program) {
    ASSERT_TRUE(test_support::eventually([&] { return account_.requests_for(kRegister).size() == 1; }, 30s))
        << program.standard_error();
    ASSERT_TRUE(test_support::serves_without_window(program)) << program.standard_error();
    EXPECT_EQ(TestClient(port_).send(http::verb::get, "/api/health").result_int(), 200);
    EXPECT_EQ(account_.requests_for(kRegister).size(), 1u) << "the second window comes after the first";
  }

  nlohmann::json windows() const {
    return nlohmann::json::parse(TestClient(port_).send(http::verb::get, "/api/workspace").body())["windows"];
  }

  std::string screen(const nlohmann::json& window) const {
    return TestClient(port_)
        .send(http::verb::get, "/api/terminal/" + window["session_id"].get<std::string>())
        .body();
  }

  test_support::TempDir dir_;
  const std::uint16_t port_ = test_support::free_loopback_port();
  std::vector<std::string> games_;
  fakes::FakeAccountService account_;
};

// The stalled registration would end only at its own 30 s limit, and the second window's 30 s
// after: the stop has to reach the call under way.
TEST_F(ProgramStartTest, OneStopEndsTheProgramWhileARegistrationWaitsAndLosesNoSavedWindow) {
  auto program = start();
  expect_health_while_the_first_registration_waits(*program);

  program->signal(SIGTERM);
  // What a stop must keep to (5 s) and the sessions' hang-up grace: far below the stalled call's
  // own limit.
  EXPECT_EQ(program->wait_for_exit(7s), 0) << program->standard_error();
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
  const std::string saved = ProgramProcess::read_file(state_file());
  ASSERT_NE(saved.find("[workspace]"), std::string::npos) << saved;
  const std::string layout = saved.substr(saved.find("[workspace]"));
  for (const std::string& game : games_) {
    EXPECT_NE(layout.find("\"quenderly:" + game + "\""), std::string::npos)
        << "a window not yet reopened stays in the layout:\n"
        << saved;
  }
}

// An account service that refuses costs the game agent its token, which its window says, and the
// windows come up in their saved order once the service answers.
TEST_F(ProgramStartTest, WindowsComeUpInOrderOnceTheServiceAnswersAndSayWhyTheyLackTheToken) {
  account_.reply_next(std::string(kRegister), 503, R"({"code":503,"message":"busy"})");
  auto program = start();
  expect_health_while_the_first_registration_waits(*program);

  account_.delay_replies(0ms);
  nlohmann::json shown;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        shown = windows();
        return shown.size() == 2;
      },
      30s))
      << shown.dump();
  EXPECT_EQ(shown[0]["cwd"], games_[0]);
  EXPECT_EQ(shown[1]["cwd"], games_[1]);
  const std::string refused = "未能准备 Pallastro 账户令牌：Pallastro register failed: 503";
  EXPECT_TRUE(
      test_support::eventually([&] { return screen(shown[0]).find(refused) != std::string::npos; }, 10s))
      << screen(shown[0]);
  EXPECT_TRUE(test_support::eventually(
      [&] { return screen(shown[1]).find("quenderly stand-in: model API") != std::string::npos; }, 10s))
      << screen(shown[1]);
  EXPECT_EQ(screen(shown[1]).find("Pallastro 账户令牌"), std::string::npos) << "the second one got its token";

  program->signal(SIGTERM);
  EXPECT_EQ(program->wait_for_exit(30s), 0) << program->standard_error();
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
}

}  // namespace
}  // namespace brovanthe
