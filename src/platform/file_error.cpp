/*
 * Joins the failed action and its reason into one message. An errno value goes through the generic
 * category, whose codes are the POSIX ones: ENOENT ends the message with "No such file or
 * directory".
 */
#include "platform/file_error.h"

#include <string>

namespace brovanthe::platform {

Error file_error(std::string_view what, int errno_value) {
  return file_error(what, std::error_code(errno_value, std::generic_category()));
}

Error file_error(std::string_view what, const std::error_code& reason) {
  return Error(std::string(what) + ": " + reason.message());
}

Error file_error(std::string_view what, const Error& reason) {
  return Error(std::string(what) + ": " + reason.chain());
}

}  // namespace brovanthe::platform
