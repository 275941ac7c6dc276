/*
 * Rethrows a stored exception to learn its type, then logs its text if it derives from
 * std::exception, else only what failed.
 */
#include "remote_gateway/core/failure_log.h"

#include "base/log_targets.h"
#include "base/logging.h"

namespace brovanthe {

void log_failure(std::string_view what, std::exception_ptr failure) {
  // Rethrowing a null pointer would be undefined behaviour.
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    logger_for(log_targets::kRemoteGateway)->error("{} failed: {}", what, error.what());
  } catch (...) {
    logger_for(log_targets::kRemoteGateway)->error("{} failed", what);
  }
}

}  // namespace brovanthe
