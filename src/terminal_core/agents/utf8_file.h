#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brovanthe::agents {

// The whole file, or none when it cannot be read or is not valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& file);

}  // namespace brovanthe::agents
