#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace brovanthe::platform {

// The per-user data folder "brovanthe", from the values of $APPDATA, $XDG_DATA_HOME and $HOME:
// under $APPDATA when set and not empty, else under $XDG_DATA_HOME when that is an absolute path,
// else under $HOME/.local/share. None when none of these applies; each caller then uses its own
// fallback. Every reader and writer of the data folder is handed the folder made here.
std::optional<std::filesystem::path> app_data_dir_from(std::optional<std::string_view> appdata,
                                                       std::optional<std::string_view> xdg_data_home,
                                                       std::optional<std::string_view> home);

// The file or folder `name` in the data folder, or in the working directory under its bare name
// when there is no data folder.
std::filesystem::path data_file_path(const std::optional<std::filesystem::path>& data_folder,
                                     std::string_view name);

// The user's home folder, from the values of $USERPROFILE and $HOME: $USERPROFILE when set and not
// empty, else $HOME when set and not empty.
std::optional<std::filesystem::path> home_dir_from(std::optional<std::string_view> user_profile,
                                                   std::optional<std::string_view> home);

// The folder that holds the running executable.
std::optional<std::filesystem::path> executable_dir();

}  // namespace brovanthe::platform
