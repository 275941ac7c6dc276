// `make run`'s stand-ins for a fresh machine: the online services' stand-in program and the
// stand-in game agent, with the program started as `make run` starts it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/program/program_home.h"
#include "app/program/program_process.h"
#include "platform/https_client.h"
#include "remote_gateway/gateway_fixture.h"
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

std::string setting_in(const std::string& output, const std::string& name) {
  std::smatch match;
  const std::regex line("set " + name + "=(http://127\\.0\\.0\\.1:[0-9]+)\n");
  return std::regex_search(output, match, line) ? match[1].str() : std::string();
}

nlohmann::json post_json(std::uint16_t port, const std::string& target, const nlohmann::json& body) {
  const auto reply =
      TestClient(port).send(http::verb::post, target, {{"Content-Type", "application/json"}}, body.dump());
  // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value, so
  // the caller goes on after a failure here.
  EXPECT_EQ(reply.result_int(), 200) << target << ": " << reply.body();
  // With exceptions off, a body that is not JSON gives a discarded value instead of throwing.
  return nlohmann::json::parse(reply.body(), nullptr, false);
}

class StandInServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_ = std::make_unique<ProgramProcess>(FAKE_ONLINE_SERVICES_PROGRAM, std::vector<std::string>{"0"},
                                                 dir_.path(), ProgramProcess::EnvChanges{});
    // Only the VELMORA_API_BASE line is waited for. The PALLASTRO_API_BASE line must be out by
    // then too, or the last assertion ends the setup.
    ASSERT_TRUE(eventually(
        [&] { return !setting_in(services_->standard_output(), "VELMORA_API_BASE").empty(); }, 20s))
        << services_->standard_error();
    account_ = setting_in(services_->standard_output(), "PALLASTRO_API_BASE");
    platform_ = setting_in(services_->standard_output(), "VELMORA_API_BASE");
    ASSERT_FALSE(account_.empty());
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so services_ is assigned there
  // before the first assertion.
  void TearDown() override {
    services_->signal(SIGTERM);
    EXPECT_EQ(services_->wait_for_exit(20s), 0);
  }

  // Declared before services_, so the folder is destroyed after the process that runs in it.
  test_support::TempDir dir_;
  std::unique_ptr<ProgramProcess> services_;
  std::string account_;
  std::string platform_;
};

TEST_F(StandInServicesTest, TheModelApiAnswersThatThereIsNone) {
  platform::HttpsClient client({.time_limit = 5s});
  const auto reply =
      client.send({.method = "POST", .url = account_ + "/v1/chat/completions", .headers = {}, .body = "{}"});
  // A 503 still counts as a reply here; the error side is for a request that got none.
  ASSERT_TRUE(reply) << reply.error().chain();
  EXPECT_EQ(reply->status, 503);
  EXPECT_EQ(nlohmann::json::parse(reply->body)["error"]["message"], "stand-in: no model service");
}

// Any user signs in, a created game opens as a game-agent workspace, and the stand-in agent
// runs in its pane; ending the program ends the agent too.
TEST_F(StandInServicesTest, TheProgramSignsInCreatesAGameAndRunsTheStandInAgent) {
  const std::uint16_t port = test_support::free_loopback_port();
  test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port));
  auto environment = test_support::program_environment(dir_.path(), account_, platform_);
  environment["PATH"] = std::string(STAND_IN_AGENT_DIR) + ":" + std::getenv("PATH");
  ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(), environment);
  ASSERT_TRUE(test_support::serves_without_window(program)) << program.standard_error();

  post_json(port, "/api/velmora/login", {{"id", "anyone"}, {"password", "anything"}});
  const auto created = post_json(port, "/api/velmora/create-game", {{"englishName", "Tetra"}});
  // Fatal, since the pane's address below is built from this id. It also stops on a discarded
  // reply, which contains no key.
  ASSERT_TRUE(created.contains("sessionId")) << created.dump();
  EXPECT_EQ(created["path"], (dir_.path() / "data" / "brovanthe" / "velmora-games" / "tetra").string());

  const std::string pane = "/api/terminal/" + created["sessionId"].get<std::string>();
  EXPECT_TRUE(eventually(
      [&] {
        return TestClient(port)
                   .send(http::verb::get, pane)
                   .body()
                   .find("quenderly stand-in: not the real game agent") != std::string::npos;
      },
      20s));

  program.signal(SIGTERM);
  ASSERT_EQ(program.wait_for_exit(30s), 0) << program.standard_error();
  // The services' process is a child of this test too and runs until TearDown, so its pid is
  // excepted.
  EXPECT_EQ(stray_children({services_->pid()}), std::vector<pid_t>{});
}

// The recharge codes listed in the stand-ins' output at start are the ones it accepts: through the
// desktop page's route each raises the balance by what the list says it is worth, in yuan as the
// recharge dialog shows a balance.
TEST_F(StandInServicesTest, TheRechargeCodesListedAtStartRechargeTheBalance) {
  const std::string output = services_->standard_output();
  // The iterator refers to both the text and the pattern, so each is a named variable that
  // outlives the loop.
  const std::regex listed("recharge code (\\S+) worth ([0-9]+)\\.([0-9]{2})\n");
  std::vector<std::pair<std::string, std::int64_t>> codes;
  for (auto match = std::sregex_iterator(output.begin(), output.end(), listed);
       match != std::sregex_iterator(); ++match) {
    // Kept as whole hundredths of a yuan, the unit of the balance replies: "12.50" becomes 12 *
    // 100 + 50 = 1250. The pattern's exactly two decimals make this sum right.
    codes.emplace_back((*match)[1].str(),
                       std::stoll((*match)[2].str()) * 100 + std::stoll((*match)[3].str()));
  }
  // Without a code the loop below would check nothing and the test would pass.
  ASSERT_FALSE(codes.empty()) << output;

  const std::uint16_t port = test_support::free_loopback_port();
  test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port));
  ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(),
                         test_support::program_environment(dir_.path(), account_, platform_));
  ASSERT_TRUE(test_support::serves_without_window(program)) << program.standard_error();
  // Read before the first recharge, so the test does not depend on what the account starts with.
  std::int64_t balance =
      post_json(port, "/api/desktop/recharge/balance", nlohmann::json::object())["balance"];
  for (const auto& [code, worth] : codes) {
    SCOPED_TRACE(code);
    const auto recharged = post_json(port, "/api/desktop/recharge/activate", {{"code", code}});
    EXPECT_EQ(recharged["balance"], balance + worth) << recharged.dump();
    // The expected balance grows by the listed worth, not by the reply: from 1000, codes worth
    // 1250 and 500 must give 2250, then 2750.
    balance += worth;
  }

  program.signal(SIGTERM);
  ASSERT_EQ(program.wait_for_exit(30s), 0) << program.standard_error();
  EXPECT_EQ(stray_children({services_->pid()}), std::vector<pid_t>{});
}

}  // namespace
}  // namespace brovanthe
