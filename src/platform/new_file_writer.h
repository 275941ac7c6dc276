#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brovanthe::platform {

// Chooses the file name for each attempt: 0 first, then 1, 2, ... while earlier names are taken.
using NewFileName = std::function<std::string(unsigned attempt)>;

// Writes `contents` to a file in `folder` that did not exist before; an existing file is never
// replaced. The bytes are written whole to a hidden temporary file first and only then given
// their name, so a failed write leaves no partial file behind. Returns the new file's path;
// a failure is "failed to write {path}: {reason}" with the path that was being written.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const NewFileName& name_for,
                                             std::string_view contents);

}  // namespace brovanthe::platform
