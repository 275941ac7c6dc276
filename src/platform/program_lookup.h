#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brovanthe::platform {

// The file a child's `program` names, found the way the child itself would
// find it: a name holding '/' is a path and is used as given; any other name
// is the first executable regular file of that name along `search_path`
// (the child's PATH: ':'-separated folders, the system's default when unset).
// Empty and relative folders count from `working_folder`, the child's folder.
Result<std::string> find_program(std::string_view program, std::optional<std::string_view> search_path,
                                 const std::filesystem::path& working_folder);

}  // namespace brovanthe::platform
