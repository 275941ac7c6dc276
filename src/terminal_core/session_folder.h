#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace brovanthe {

// The folder a new session starts in: the given one (or the current folder),
// checked to exist and made absolute with links resolved.
Result<std::filesystem::path> resolve_session_folder(const std::optional<std::filesystem::path>& requested);

// Turns a Windows verbatim path (\\?\C:\x, \\?\UNC\server\share) into its usual
// form; other paths are returned as they are.
std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path);

}  // namespace brovanthe
