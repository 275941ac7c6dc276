#include "base/logging.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(LoggerFor, OneLoggerPerTargetFilteringToErrorsByDefault) {
  auto first = logger_for("terminal_core");
  auto again = logger_for("terminal_core");
  auto other = logger_for("remote_gateway");
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(first->name(), "terminal_core");
  if (std::getenv("SPDLOG_LEVEL") == nullptr) {
    EXPECT_FALSE(first->should_log(spdlog::level::warn));
    EXPECT_TRUE(first->should_log(spdlog::level::err));
  }
}

}  // namespace
}  // namespace brovanthe
