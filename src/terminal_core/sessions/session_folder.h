#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace brovanthe {

// The folder a new session starts in: the given one (or the current folder),
// checked to exist and made absolute with links resolved.
Result<std::filesystem::path> resolve_session_folder(const std::optional<std::filesystem::path>& requested);

}  // namespace brovanthe
