#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace brovanthe {

// Reports a failure that recurs, such as a save repeated at every poll: the first failure and each
// change of its cause are logged at error level, a repeat of the same cause not at all, and the
// recovery once at info level. Thread-safe.
class RepeatedFailureLog {
 public:
  // `target` is the logger's; `failure` heads each error line ("desktop state not saved"), followed
  // by the cause; `recovery` is the line logged when it works again.
  RepeatedFailureLog(std::string_view target, std::string failure, std::string recovery);

  void failed(const Error& error);
  void succeeded();

 private:
  const std::string target_;
  const std::string failure_;
  const std::string recovery_;
  std::mutex mutex_;
  // The cause chain last logged; none while the operation succeeds.
  std::optional<std::string> logged_cause_;
};

}  // namespace brovanthe
