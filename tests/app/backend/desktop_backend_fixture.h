#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/backend/desktop_backend.h"
#include "app/history/desktop_state_toml.h"
#include "app/ui_log/ui_log.h"
#include "test_support/eventually.h"
#include "test_support/folder_contents.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe::test_support {

namespace fs = std::filesystem;
using agents::AgentSessionEntry;

class ScriptedFolderDialog final : public FolderDialog {
 public:
  Result<std::optional<fs::path>> choose_folder(const std::optional<fs::path>& start) override {
    starts.push_back(start);
    return answer;
  }
  std::optional<fs::path> answer;
  std::vector<std::optional<fs::path>> starts;
};

// A backend over real sessions, with fake `codex` and `quenderly` programs on
// PATH, the relay link off, a scripted conversation store, folder dialog and account step, and
// its state file and data folder in a temporary folder.
class DesktopBackendTest : public ::testing::Test {
 protected:
  DesktopBackendTest() : env_({{"PATH", (dir_.path() / "bin").string() + ":/usr/bin:/bin"}}) {
    fs::create_directories(dir_.path() / "bin");
    for (const char* agent : {"codex", "quenderly"}) {
      const fs::path program = dir_.path() / "bin" / agent;
      std::ofstream(program) << "#!/bin/sh\nexec sleep 600\n";
      fs::permissions(program, fs::perms::owner_all);
    }
    services_.read_agent_conversations = [this](TerminalTarget target) {
      std::vector<AgentSessionEntry> of_target;
      for (const auto& conversation : conversations_) {
        if (conversation.target == target) of_target.push_back(conversation);
      }
      return of_target;
    };
    services_.folder_dialog = dialog_;
    services_.ensure_pallastro_identity = [this]() -> Result<void> {
      ++identity_calls_;
      if (identity_fails_) return Error("Pallastro register failed: 503");
      return Ok{};
    };
    services_.lan_probe = [] { return std::optional<std::string>("192.168.1.20"); };
    services_.state_file = dir_.path() / "data" / "desktop-state.toml";
    services_.fallback_state_file = services_.state_file;
    services_.data_folder = data_folder();
    services_.upgrade.runtime_dir = dir_.path() / "runtime";
    services_.upgrade.ui_log = ui_log_path(data_folder());
    // The start sweeps the game folders for left-behind folders: the test's own, not the user's.
    services_.velmora = velmora_platform_from(nullptr, dir_.path() / "data");
  }
  ~DesktopBackendTest() override {
    backend_.reset();
    // The released backend ends the relay thread, which lets go of its handle on the workspace: no
    // thread of the test outlives it.
    EXPECT_TRUE(
        test_support::eventually([&] { return workspace_.use_count() == 1; }, std::chrono::seconds(10)));
    (void)registry_.close_all_sessions();
  }

  fs::path data_folder() const { return dir_.path() / "brovanthe"; }

  fs::path folder(const std::string& name) {
    const fs::path path = dir_.path() / name;
    fs::create_directories(path);
    return path;
  }

  DesktopBackend& start(std::vector<UpgradeCandidate> candidates = {}) {
    backend_ = std::make_unique<DesktopBackend>(config_, workspace_, candidates, services_);
    return *backend_;
  }

  void write_state(const DesktopPersistedState& state) {
    fs::create_directories(services_.state_file.parent_path());
    std::ofstream(services_.state_file) << write_desktop_state_toml(state);
  }

  DesktopPersistedState saved_state() {
    auto state = read_desktop_state_toml(read_file(services_.state_file));
    EXPECT_TRUE(state.ok());
    return state.ok() ? *state : DesktopPersistedState{};
  }

  SessionInfo info(const SessionId& id) { return registry_.session_info(id).value(); }

  WorkspaceSnapshot workspace_view() { return workspace_->view(); }

  test_support::TempDir dir_;
  test_support::ScopedEnv env_;
  std::vector<AgentSessionEntry> conversations_;
  std::shared_ptr<ScriptedFolderDialog> dialog_ = std::make_shared<ScriptedFolderDialog>();
  int identity_calls_ = 0;
  bool identity_fails_ = false;
  DesktopBackendServices services_ = default_desktop_backend_services(EnvironmentSettings{}, nullptr);
  // The relay link is off and points at a closed loopback port unless a test points it elsewhere.
  AgentConfig config_ = [] {
    AgentConfig config;
    config.relay.enabled = false;
    config.relay.base_url = "http://127.0.0.1:1";
    return config;
  }();
  TerminalRegistry registry_{"/bin/sh"};
  SharedWorkspaceHandle workspace_ = std::make_shared<SharedWorkspace>(registry_);
  std::unique_ptr<DesktopBackend> backend_;
};

}  // namespace brovanthe::test_support
