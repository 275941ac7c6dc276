#pragma once

#include <filesystem>

#include "base/result.h"

namespace brovanthe::platform {

// Creates the folder and whichever of its parents are missing; nothing to do for an empty path or
// a folder that is there. Fails with "failed to create {folder}: {reason}".
Result<void> make_folders(const std::filesystem::path& folder);

}  // namespace brovanthe::platform
