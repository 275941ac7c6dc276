#pragma once

#include <cstddef>

namespace brovanthe::platform {

// Fills `size` bytes from the kernel's cryptographic generator with one
// system call (for small sizes). Returns false when the generator cannot be
// read, e.g. before the kernel has gathered its first entropy at boot.
bool fill_random_bytes(void* bytes, std::size_t size);

}  // namespace brovanthe::platform
