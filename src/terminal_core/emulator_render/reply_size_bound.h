#pragma once

#include <cstddef>

#include "protocol/terminal_views.h"

namespace brovanthe {

// The most a rendered line and its plain text can take in a reply written as
// JSON, in either form of its lines: every cell's members at their longest,
// every text byte escaped as \u00XX.
std::size_t reply_size_bound(const SnapshotLine& line);

}  // namespace brovanthe
