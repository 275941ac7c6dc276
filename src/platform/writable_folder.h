#pragma once

#include <filesystem>

namespace brovanthe::platform {

// Whether this process may create files in `folder` (false when it is missing, read-only to this
// user, on a read-only file system, or immutable).
bool is_writable_folder(const std::filesystem::path& folder);

}  // namespace brovanthe::platform
