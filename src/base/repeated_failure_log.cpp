/*
 * Logs only changes of state: logged_cause_ remembers the last reported chain, and the mutex is
 * held over both the comparison and the logging, so that concurrent callers cannot report one
 * change twice.
 */
#include "base/repeated_failure_log.h"

#include <utility>

#include "base/logging.h"

namespace brovanthe {

RepeatedFailureLog::RepeatedFailureLog(std::string_view target, std::string failure, std::string recovery)
    : target_(target), failure_(std::move(failure)), recovery_(std::move(recovery)) {}

void RepeatedFailureLog::failed(const Error& error) {
  std::string cause = error.chain();
  std::lock_guard lock(mutex_);
  // An empty optional equals no string, so the first failure after a recovery is logged even when
  // its cause is the old one.
  if (logged_cause_ == cause) return;
  logger_for(target_)->error("{}: {}", failure_, cause);
  logged_cause_ = std::move(cause);
}

void RepeatedFailureLog::succeeded() {
  std::lock_guard lock(mutex_);
  if (!logged_cause_) return;
  logger_for(target_)->info("{}", recovery_);
  logged_cause_.reset();
}

}  // namespace brovanthe
