#pragma once

#include <filesystem>
#include <string_view>

namespace brovanthe::platform {

// Writes every byte to a blocking descriptor, retrying after signals; false
// with errno set on failure.
bool write_all(int fd, std::string_view contents);

// Asks the system to flush a folder's entries (a rename in it) to disk; best effort.
void sync_folder(const std::filesystem::path& folder);

}  // namespace brovanthe::platform
