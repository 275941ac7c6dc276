/*
 * Checks that a failure repeated on each poll is logged once until its cause changes or a success
 * comes between. A log capture opened on the same target first collects the lines, which are
 * compared whole and in order.
 */
#include "base/repeated_failure_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/log_capture.h"

namespace brovanthe {
namespace {

using test_support::LogCapture;

TEST(RepeatedFailureLogTest, LogsTheFirstFailureAndEachNewCauseOnce) {
  LogCapture errors("repeated_failure_test", spdlog::level::err);
  RepeatedFailureLog log("repeated_failure_test", "state not saved", "state saved again");
  const Error full = Error("failed to write state").context("disk full");
  const Error read_only = Error("failed to write state").context("read-only file system");

  for (int poll = 0; poll < 5; ++poll) log.failed(full);
  log.failed(read_only);
  log.failed(read_only);
  // A failure is compared with the one just before it, not with all seen so far, so the return to
  // the first cause is logged again: eight calls give three lines.
  log.failed(full);

  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"state not saved: " + full.chain(),
                                                         "state not saved: " + read_only.chain(),
                                                         "state not saved: " + full.chain()}));
}

TEST(RepeatedFailureLogTest, AFailureAfterARecoveryIsLoggedAgain) {
  LogCapture lines("repeated_failure_test");
  RepeatedFailureLog log("repeated_failure_test", "state not saved", "state saved again");
  const Error full("disk full");

  // A success with no failure before it logs nothing, and neither does the second of two in a row.
  log.succeeded();
  log.failed(full);
  log.succeeded();
  log.succeeded();
  log.failed(full);

  EXPECT_EQ(lines.messages(), (std::vector<std::string>{"state not saved: disk full", "state saved again",
                                                        "state not saved: disk full"}));
}

}  // namespace
}  // namespace brovanthe
