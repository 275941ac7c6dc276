#pragma once

#include <filesystem>
#include <optional>

namespace brovanthe::platform {

// The per-user data folder "brovanthe": under $APPDATA when set and not empty,
// else under $XDG_DATA_HOME when that is an absolute path, else under
// $HOME/.local/share. None when none of these applies; each caller then uses
// its own fallback. Every reader and writer of the data folder goes through here.
std::optional<std::filesystem::path> app_data_dir();

// The user's home folder: $USERPROFILE when set, else $HOME.
std::optional<std::filesystem::path> home_dir();

// The folder that holds the running executable.
std::optional<std::filesystem::path> executable_dir();

}  // namespace brovanthe::platform
