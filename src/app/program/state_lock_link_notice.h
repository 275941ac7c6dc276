#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brovanthe {

// The warning for a symbolic link in the place of the saved state's lock file, which is never
// followed: every save of the layout and history fails while it stands there. None without one.
std::optional<std::string> state_lock_link_notice(const std::filesystem::path& state_file);

}  // namespace brovanthe
