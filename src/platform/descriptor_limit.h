#pragma once

#include <cstddef>

namespace brovanthe::platform {

// Raises this process's soft limit on open descriptors to its hard limit, so
// that many connections and sessions fit; called once at start. Children get
// the original soft limit back before they execute (see restore_child_descriptor_limit):
// programs written for the usual 1,024 may misbehave above it.
void raise_descriptor_limit();

// The current soft limit on open descriptors.
std::size_t descriptor_limit();

// In a freshly forked child only (async-signal-safe): puts back the soft limit
// the process started with, when raise_descriptor_limit changed it.
void restore_child_descriptor_limit();

}  // namespace brovanthe::platform
