#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace brovanthe::platform {

// The environment a child starts with: "NAME=value" entries, in order.
//
// `overlay` is applied over `inherited` in order; a later pair replaces the
// value of an earlier name in place. TERM=xterm-256color and COLORTERM=truecolor
// are then always set, since that is what the emulator behind every pty speaks,
// and LANG=C.UTF-8 is added when none of LC_ALL, LC_CTYPE and LANG has a
// non-empty value, so the child writes the UTF-8 the emulator reads.
// Fails on an overlay name that is empty or holds '=' or a NUL byte, and on a
// value that holds a NUL byte: either would reach the child altered.
Result<std::vector<std::string>> child_environment(
    const std::vector<std::string>& inherited,
    const std::vector<std::pair<std::string, std::string>>& overlay);

// `overlay` applied over `inherited` as above, with nothing added: for
// children that run without a terminal.
Result<std::vector<std::string>> overlaid_environment(
    const std::vector<std::string>& inherited,
    const std::vector<std::pair<std::string, std::string>>& overlay);

// This process's own environment, as "NAME=value" entries.
std::vector<std::string> inherited_environment();

// The value that `name` has in such a list, if it is set.
std::optional<std::string_view> environment_value(const std::vector<std::string>& environment,
                                                  std::string_view name);

}  // namespace brovanthe::platform
