#pragma once

#include <cstddef>

#include "protocol/terminal_views.h"

namespace brovanthe {

// What a snapshot holds in memory, near enough for a bound: every bound on kept views weighs them
// by this, so it follows the snapshot's form.
std::size_t kept_bytes(const TerminalSnapshot& snapshot);

}  // namespace brovanthe
