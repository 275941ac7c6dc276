#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/online/games/velmora_actions.h"
#include "fakes/fake_game_platform.h"
#include "runtime/random_session_id.h"
#include "test_support/temp_dir.h"

namespace brovanthe::test_support {

// The game-platform client pointed at a fake platform on loopback, with its state file, games root
// and temporary folder in a fresh folder, and a workspace opener that records the folders it opens.
class VelmoraFixture : public ::testing::Test {
 protected:
  VelmoraFixture() {
    platform.base_url = fake.base_url();
    platform.request_limit = std::chrono::seconds(10);
    platform.state_file = dir.path() / "data" / "velmora-state.json";
    platform.games_root = dir.path() / "data" / "velmora-games";
    platform.temp_root = dir.path() / "tmp";
    std::filesystem::create_directories(platform.temp_root);
  }

  Result<nlohmann::json> act(std::string_view action,
                             const nlohmann::json& payload = nlohmann::json::object()) {
    const VelmoraContext context{platform, [this](const std::filesystem::path& folder) -> Result<SessionId> {
                                   opened.push_back(folder);
                                   if (open_fails) return Error("failed to spawn command `quenderly`");
                                   return session;
                                 }};
    return dispatch_velmora_action(context, action, payload);
  }

  void sign_in(const std::string& id = "ada@example.com") {
    const auto reply = act("login", {{"id", id}, {"password", "secret"}});
    ASSERT_TRUE(reply) << reply.error().message();
  }

  TempDir dir;
  fakes::FakeGamePlatform fake;
  VelmoraPlatform platform;
  SessionId session = random_session_id();
  bool open_fails = false;
  std::vector<std::filesystem::path> opened;
};

}  // namespace brovanthe::test_support
