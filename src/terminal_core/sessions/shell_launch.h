#pragma once

#include <string_view>

#include "platform/launch.h"

namespace brovanthe {

// The launch of a `shell` session: the configured shell unchanged, with the
// start-up arguments its name calls for (PowerShell and cmd get UTF-8 set up;
// every other shell, bash included, gets none).
LaunchSpec shell_launch_spec(std::string_view default_shell);

}  // namespace brovanthe
