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

// A newcomer has no agent.toml: only a warning, which the default filter does not show. A file
// that is there but refused resets the user's settings and stays an error.
TEST_F(LoadConfigOrDefaultTest, FallbackIsAWarningWithoutTheFileAndAnErrorWithABadOne) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"no agent.toml", [] {},
       "warning|app_shell::util|falling back to default config: failed to read config at agent.toml: No "
       "such file or directory\n"},
      {"agent.toml is a folder", [] { std::filesystem::create_directory("agent.toml"); },
       "error|app_shell::util|falling back to default config: failed to read config at agent.toml: not a "
       "regular file\n"},
      {"agent.toml links to nothing", [] { std::filesystem::create_symlink("gone.toml", "agent.toml"); },
       "error|app_shell::util|falling back to default config: failed to read config at agent.toml: No "
       "such file or directory\n"},
      {"a refused value",
       [this] {
         write_agent_toml("[desktop]\napp_name = \"Studio\"\n[mobile]\nrequire_device_binding = \"yes\"\n");
       },
       "error|app_shell::util|falling back to default config: failed to parse config at agent.toml\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all("agent.toml");
    c.arrange();
    log_.str("");
    EXPECT_EQ(load_config_or_default(), AgentConfig{}) << c.name;
    EXPECT_EQ(log_.str(), c.log) << c.name;
  }
}

TEST_F(LoadConfigOrDefaultTest, ValidFileIsUsedWithoutLogging) {
  write_agent_toml("[relay]\nusername = \"alice\"\n");
  AgentConfig expected;
  expected.relay.username = "alice";
  EXPECT_EQ(load_config_or_default(), expected);
  EXPECT_EQ(log_.str(), "");
}

}  // namespace
}  // namespace brovanthe
