#include "app/program/config_fallback.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/log_targets.h"
#include "base/logging.h"
#include "config/config_printer.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

// Runs the test inside a fresh working folder and captures what the fallback logs, at any level.
class LoadConfigOrDefaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    sink_->set_pattern("%l|%n|%v");
    logger_->sinks().push_back(sink_);
    logger_->set_level(spdlog::level::trace);
  }
  void TearDown() override {
    logger_->set_level(level_);
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    std::filesystem::current_path(previous_dir_);
  }

  void write_agent_toml(std::string_view contents) { std::ofstream("agent.toml") << contents; }

  test_support::TempDir dir_;
  std::filesystem::path previous_dir_;
  std::ostringstream log_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_ =
      std::make_shared<spdlog::sinks::ostream_sink_mt>(log_, /*force_flush=*/true);
  std::shared_ptr<spdlog::logger> logger_ = logger_for(log_targets::kConfigFallback);
  // The run's own filter, put back after each test.
  spdlog::level::level_enum level_ = logger_->level();
};

// A newcomer has no agent.toml: the defaults, with a warning that the default filter does not show.
TEST_F(LoadConfigOrDefaultTest, WithoutTheFileTheDefaultsAreUsedWithAWarning) {
  auto loaded = load_config_or_default();
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  EXPECT_EQ(loaded->config, AgentConfig{});
  EXPECT_FALSE(loaded->from_file);
  EXPECT_EQ(log_.str(),
            "warning|app_shell::util|falling back to default config: failed to read config at agent.toml: No "
            "such file or directory\n");
}

// The defaults in place of a file that is there would undo what it keeps safe, such as a listen
// address on this machine only: the start ends with the loader's message instead.
TEST_F(LoadConfigOrDefaultTest, AFileThatIsThereButCannotBeUsedFails) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"agent.toml is a folder", [] { std::filesystem::create_directory("agent.toml"); },
       "failed to read config at agent.toml: not a regular file"},
      {"agent.toml links to nothing", [] { std::filesystem::create_symlink("gone.toml", "agent.toml"); },
       "failed to read config at agent.toml: No such file or directory"},
      {"a refused value",
       [this] {
         write_agent_toml(
             "[gateway]\nlisten = \"127.0.0.1:48080\"\n[mobile]\nrequire_device_binding = \"yes\"\n");
       },
       "failed to parse config at agent.toml: invalid type: string, expected a boolean for key "
       "`mobile.require_device_binding` at line 4, column 26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("agent.toml");
    c.arrange();
    log_.str("");
    auto loaded = load_config_or_default();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().chain(), c.error);
    EXPECT_EQ(log_.str(), "");
  }
}

TEST_F(LoadConfigOrDefaultTest, ValidFileIsUsedWithoutLogging) {
  write_agent_toml("[relay]\nusername = \"alice\"\n");
  AgentConfig expected;
  expected.relay.username = "alice";
  auto loaded = load_config_or_default();
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  EXPECT_EQ(loaded->config, expected);
  EXPECT_TRUE(loaded->from_file);
  EXPECT_EQ(log_.str(), "");
}

}  // namespace
}  // namespace brovanthe
