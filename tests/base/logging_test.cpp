#include "base/logging.h"

#include <gtest/gtest.h>

#include "base/log_targets.h"

namespace brovanthe {
namespace {

// Each test sets the log's settings itself: the levels of the environment it runs in do not reach it.
class LoggerFor : public ::testing::Test {
 protected:
  LoggerFor() { configure_logs(LogSettings{}); }
  ~LoggerFor() override { configure_logs(LogSettings{}); }
};

TEST_F(LoggerFor, OneLoggerPerTargetFilteringToErrorsByDefault) {
  auto first = logger_for("terminal_core");
  auto again = logger_for("terminal_core");
  auto other = logger_for("remote_gateway");
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(first->name(), "terminal_core");
  EXPECT_FALSE(first->should_log(spdlog::level::warn));
  EXPECT_TRUE(first->should_log(spdlog::level::err));
}

TEST_F(LoggerFor, ConfiguredLevelsReachLoggersMadeBeforeAndAfter) {
  auto before = logger_for("terminal_core");
  // A room's path names its target, slashes and all.
  configure_logs(LogSettings{.levels = "warn,remote_gateway=debug,app/backend=debug"});
  auto after = logger_for(log_targets::kRelay);
  EXPECT_TRUE(before->should_log(spdlog::level::warn));
  EXPECT_FALSE(before->should_log(spdlog::level::info));
  EXPECT_TRUE(after->should_log(spdlog::level::warn));
  EXPECT_FALSE(after->should_log(spdlog::level::info));
  EXPECT_TRUE(logger_for("remote_gateway")->should_log(spdlog::level::debug));
  EXPECT_TRUE(logger_for(log_targets::kBackend)->should_log(spdlog::level::debug));

  configure_logs(LogSettings{});
  EXPECT_FALSE(logger_for("remote_gateway")->should_log(spdlog::level::warn));
  EXPECT_FALSE(after->should_log(spdlog::level::warn));
}

}  // namespace
}  // namespace brovanthe
