#pragma once

#include <memory>
#include <string>

namespace brovanthe {

// A failure with a human-readable message and the chain of causes below it,
// e.g. "failed to read config at agent.toml" caused by "No such file or directory".
class Error {
 public:
  explicit Error(std::string message);
  Error(std::string message, Error cause);

  // The outermost message alone: what the desktop replies hand to the page.
  const std::string& message() const { return message_; }
  const Error* cause() const { return cause_.get(); }
  // The message followed by each cause after ": ".
  std::string chain() const;

  // This error as the cause of a new one with the given context message.
  Error context(std::string message) const&;
  Error context(std::string message) &&;

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

// An error from the operating system's errno, e.g. after a failed open().
Error system_error(int errno_value);

}  // namespace brovanthe
