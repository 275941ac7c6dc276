#pragma once

#include <cstddef>

namespace brovanthe::platform {

// The processors this process may run on, which a container or taskset may
// have cut below the machine's count. 0 when the system does not tell.
std::size_t usable_processor_count();

}  // namespace brovanthe::platform
