/*
 * Checks that loading agent.toml from the working folder gives either the file's values or
 * complete defaults, and what is logged when it falls back. The fixture moves the process into a
 * fresh folder and adds a string sink to the logger; each test then writes a file or none, loads,
 * and compares the config and the whole log text. The working folder and the logger outlast a
 * test, so both are put back afterwards.
 */
#include "shell/util/config_fallback.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/logging.h"
#include "shared/config/config_printer.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

// Runs the test inside a fresh working folder and captures what the fallback logs.
class LoadConfigOrDefaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    // Level, logger name and message without a time, so the tests can compare the text exactly.
    sink_->set_pattern("%l|%n|%v");
    logger_->sinks().push_back(sink_);
  }
  void TearDown() override {
    auto& sinks = logger_->sinks();
    // The logger lives on after the test, while the sink writes into log_, which is destroyed with
    // the fixture.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    std::filesystem::current_path(previous_dir_);
  }

  void write_agent_toml(std::string_view contents) { std::ofstream("agent.toml") << contents; }

  test_support::TempDir dir_;
  std::filesystem::path previous_dir_;
  // Declared before sink_, which keeps a reference to this stream.
  std::ostringstream log_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_ =
      std::make_shared<spdlog::sinks::ostream_sink_mt>(log_, /*force_flush=*/true);
  std::shared_ptr<spdlog::logger> logger_ = logger_for("app_shell::util");
};

TEST_F(LoadConfigOrDefaultTest, MissingFileGivesDefaultsAndLogsTheReadFailure) {
  EXPECT_EQ(load_config_or_default(), AgentConfig{});
  EXPECT_EQ(log_.str(),
            "error|app_shell::util|falling back to default config: failed to read config at agent.toml\n");
}

TEST_F(LoadConfigOrDefaultTest, RefusedValueGivesCompleteDefaultsAndLogsWithoutTheCause) {
  // The quoted "yes" is the refused value. app_name comes before it and must not survive: the
  // result has to equal an untouched AgentConfig.
  write_agent_toml("[desktop]\napp_name = \"Studio\"\n[mobile]\nrequire_device_binding = \"yes\"\n");
  EXPECT_EQ(load_config_or_default(), AgentConfig{});
  EXPECT_EQ(log_.str(),
            "error|app_shell::util|falling back to default config: failed to parse config at agent.toml\n");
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
