#pragma once

#include <optional>
#include <string>

namespace brovanthe::platform {

// The system's host name (gethostname), or none when it cannot be read.
std::optional<std::string> system_host_name();

}  // namespace brovanthe::platform
