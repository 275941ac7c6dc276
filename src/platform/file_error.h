#pragma once

#include <string_view>
#include <system_error>

#include "base/error.h"

namespace brovanthe::platform {

// The error of a failed file operation, "{what}: {reason}": `what` says what failed and names the
// file ("failed to write /data/velmora-state.json"), the reason is the system's ("Operation not
// permitted"). Both stand in the one message, since the pages and many log lines show an error's
// message without its causes.
Error file_error(std::string_view what, int errno_value);
Error file_error(std::string_view what, const std::error_code& reason);
// The reason is an error of its own, such as an open or a read that does not know the file's name.
Error file_error(std::string_view what, const Error& reason);

}  // namespace brovanthe::platform
