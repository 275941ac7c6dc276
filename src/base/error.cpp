/*
 * Errors are messages linked to their causes: each cause sits behind a shared pointer to a const
 * Error, so copies of an error share the chain below it, and chain() walks those links from the
 * outermost message down.
 */
#include "base/error.h"

#include <system_error>

namespace brovanthe {

Error::Error(std::string message) : message_(std::move(message)) {}

Error::Error(std::string message, Error cause)
    : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

std::string Error::chain() const {
  std::string text = message_;
  for (const Error* cause = cause_.get(); cause != nullptr; cause = cause->cause_.get()) {
    text += ": ";
    text += cause->message_;
  }
  return text;
}

Error Error::context(std::string message) const& { return Error(std::move(message), *this); }

Error Error::context(std::string message) && { return Error(std::move(message), std::move(*this)); }

Error system_error(int errno_value) { return Error(std::generic_category().message(errno_value)); }

}  // namespace brovanthe
