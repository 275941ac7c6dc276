#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/online/games/velmora_actions.h"
#include "fakes/fake_game_platform.h"
#include "protocol/session_id.h"
#include "test_support/temp_dir.h"

namespace brovanthe::test_support {

// The game-platform client pointed at a fake platform on loopback, with its files in a fresh data
// folder, and a workspace opener that prepares and records the folders it opens under one lock, as
// the desktop's opener does under the folder's lock.
class VelmoraFixture : public ::testing::Test {
 protected:
  VelmoraFixture() {
    platform = velmora_platform_from(fake.base_url().c_str(), dir.path() / "data");
    platform.request_limit = std::chrono::seconds(10);
  }

  // Safe to call from several threads at once.
  Result<nlohmann::json> act(std::string_view action,
                             const nlohmann::json& payload = nlohmann::json::object()) {
    const VelmoraContext context{
        platform,
        [this](const std::filesystem::path& folder, const GameFolderWork& prepare) -> Result<SessionId> {
          ++at_folder_lock;
          std::lock_guard lock(folder_lock);
          if (auto prepared = prepare(); !prepared) return std::move(prepared).error();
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
  // How many actions came to open a folder, those that wait for the lock included.
  std::atomic<int> at_folder_lock = 0;
  std::mutex folder_lock;
  std::vector<std::filesystem::path> opened;
};

}  // namespace brovanthe::test_support
