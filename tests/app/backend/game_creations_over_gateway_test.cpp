// Game creations as the desktop page sends them: over HTTP to the gateway, whose blocking workers
// run the backend's actions.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "desktop_backend_fixture.h"
#include "fakes/fake_game_platform.h"
#include "platform/https_client.h"
#include "remote_gateway/core/gateway_limits.h"
#include "remote_gateway/remote_gateway.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using platform::HttpsResponse;

// A folder dialog the user leaves open until release(), then dismisses: each open one holds a
// gateway worker.
class HeldFolderDialog final : public FolderDialog {
 public:
  Result<std::optional<std::filesystem::path>> choose_folder(
      const std::optional<std::filesystem::path>&) override {
    std::unique_lock lock(mutex_);
    ++open_;
    released_.wait(lock, [this] { return !held_; });
    --open_;
    return std::optional<std::filesystem::path>();
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  int open() const {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  int open_ = 0;
};

class GameCreationsOverGatewayTest : public test_support::DesktopBackendTest {
 protected:
  ~GameCreationsOverGatewayTest() override { dialog_->release(); }

  // The backend of the fixture behind a gateway on a loopback port, as the program serves it.
  void serve() {
    services_.folder_dialog = dialog_;
    services_.velmora = velmora_platform_from(platform_.base_url().c_str(), dir_.path() / "data");
    // The registration is held while the test looks on: far longer than that on a loaded machine.
    services_.velmora.request_limit = 120s;
    auto& backend = start();
    ASSERT_TRUE(backend.velmora_action("login", {{"id", "ada"}, {"password", "pw"}}));
    // The fixture owns the backend and outlives the gateway.
    const std::shared_ptr<DesktopBackend> desktop(std::shared_ptr<void>(), &backend);
    GatewayConfig config;
    config.listen = *parse_listen_address("127.0.0.1:0");
    // No probe of the network: nothing here looks beyond loopback.
    auto gateway = RemoteGateway(config, [] {
                     return std::optional<std::string>();
                   }).start(workspace_, DesktopIntegration::all_of(desktop));
    ASSERT_TRUE(gateway) << gateway.error().chain();
    gateway_ = std::move(gateway).value();
    base_url_ = "http://127.0.0.1:" + std::to_string(gateway_->bound_port_for_testing().value());
  }

  // Each call on a client of its own, as each browser connection is.
  HttpsResponse send(const std::string& method, const std::string& path,
                     std::optional<std::string> body = {}) {
    platform::HttpsClient client({.time_limit = 120s});
    auto response =
        client.send({.method = method, .url = base_url_ + path, .body = std::move(body), .direct = true});
    EXPECT_TRUE(response) << path << ": " << response.error().chain();
    return response ? *response : HttpsResponse{};
  }

  std::size_t registrations() const {
    std::size_t posts = 0;
    for (const auto& request : platform_.requests_for("/api/games"))
      posts += request.method == "POST" ? 1 : 0;
    return posts;
  }

  std::shared_ptr<HeldFolderDialog> dialog_ = std::make_shared<HeldFolderDialog>();
  fakes::FakeGamePlatform platform_;
  std::optional<GatewayHandle> gateway_;
  std::string base_url_;
};

// A double click, both pages at once, or more calls than the gateway has workers: the game is
// registered once and every call gets that one's reply. The calls that wait on it hold no worker,
// so other requests go on being answered meanwhile; and a call joins one that still waits for a
// worker behind other requests as well as one that runs.
TEST_F(GameCreationsOverGatewayTest, ParallelCreatesOfOneNameRegisterOnceWithoutHoldingWorkers) {
  ASSERT_NO_FATAL_FAILURE(serve());
  struct Case {
    int calls;
    // Blocking requests in progress before the calls come: folder dialogs left open.
    int busy_workers;
  };
  const int workers = static_cast<int>(GatewayLimits{}.blocking_threads);
  const Case cases[] = {{2, 0}, {9, 0}, {30, 0}, {2, workers - 1}, {9, workers}};
  std::size_t registered = 0;
  for (const Case& c : cases) {
    const std::string name = "Snake " + std::to_string(c.calls) + " " + std::to_string(c.busy_workers);
    const std::string label = std::to_string(c.calls) + " calls, " + std::to_string(c.busy_workers) + " busy";
    platform_.hold_requests("/api/games");
    dialog_->hold();
    std::vector<std::future<HttpsResponse>> dialogs;
    for (int i = 0; i < c.busy_workers; ++i) {
      dialogs.push_back(std::async(std::launch::async, [this] {
        return send("POST", "/api/desktop/pick-dir", R"({"target":"quenderly","current_cwd":null})");
      }));
    }
    ASSERT_TRUE(test_support::eventually([&] { return dialog_->open() == c.busy_workers; }, 60s)) << label;
    std::vector<std::future<HttpsResponse>> creates;
    for (int i = 0; i < c.calls; ++i) {
      const nlohmann::json body = {{"englishName", name}};
      creates.push_back(std::async(std::launch::async, [this, body] {
        return send("POST", "/api/velmora/create-game", body.dump());
      }));
    }
    // The first create's registration is held; with every worker busy, the create itself waits.
    const std::size_t held = c.busy_workers < workers ? 1 : 0;
    EXPECT_TRUE(test_support::eventually(
        [&] {
          return platform_.held_requests() == held &&
                 gateway_->joined_requests_for_testing() == static_cast<std::size_t>(c.calls - 1);
        },
        60s))
        << label << "; joined: " << gateway_->joined_requests_for_testing();
    if (c.busy_workers == 0) {
      EXPECT_EQ(send("GET", "/api/desktop/state").status, 200) << label;
    }
    dialog_->release();
    platform_.release_held_requests();

    for (auto& dialog : dialogs) EXPECT_EQ(dialog.get().status, 200) << label;
    std::vector<std::string> replies;
    for (auto& create : creates) {
      const HttpsResponse reply = create.get();
      EXPECT_EQ(reply.status, 200) << label << ": " << reply.body;
      replies.push_back(reply.body);
    }
    for (const std::string& reply : replies) EXPECT_EQ(reply, replies.front()) << label;
    EXPECT_EQ(registrations(), ++registered) << label;
  }
}

// Names that give one slug are two requests: each is registered (one after the other, under the
// folder's lock), and each caller gets the platform's answer to its own, not the other's game. The
// second request is sent twice: that one joins, which shows it came while the first ran.
TEST_F(GameCreationsOverGatewayTest, CreatesOfOneSlugButOtherRequestsAreEachRegistered) {
  ASSERT_NO_FATAL_FAILURE(serve());
  platform_.hold_requests("/api/games");
  const auto create = [this](const char* name) {
    const std::string body = nlohmann::json{{"englishName", name}, {"chineseName", name}}.dump();
    return std::async(std::launch::async,
                      [this, body] { return send("POST", "/api/velmora/create-game", body); });
  };
  std::vector<std::future<HttpsResponse>> creates;
  creates.push_back(create("Same Name"));
  ASSERT_TRUE(test_support::eventually([&] { return platform_.held_requests() == 1; }, 60s));
  creates.push_back(create("SAMENAME"));
  creates.push_back(create("SAMENAME"));
  EXPECT_TRUE(test_support::eventually([&] { return gateway_->joined_requests_for_testing() == 1; }, 60s))
      << "joined: " << gateway_->joined_requests_for_testing();
  platform_.release_held_requests();
  std::vector<std::string> names;
  for (auto& reply : creates) {
    const HttpsResponse answer = reply.get();
    ASSERT_EQ(answer.status, 200) << answer.body;
    names.push_back(nlohmann::json::parse(answer.body)["game"]["name"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Same Name", "SAMENAME", "SAMENAME"}));
  EXPECT_EQ(registrations(), 2u);
}

}  // namespace
}  // namespace brovanthe
