#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace brovanthe::platform {

// The size a plain log file may reach before it is set aside.
inline constexpr std::uintmax_t kLogFileLimit = 10 * 1024 * 1024;

// Appends "[{unix seconds}] {message}\n" (0 seconds before 1970) to the log at `path`, creating its
// folder. A log that this line would take past `limit` is first renamed to "{path}.1", replacing an
// older one, and a new file is started, so the two together stay under twice the limit. Never fails
// towards the caller: a line that cannot be written is lost. Any thread may call it: one lock in the
// process orders the lines and the renaming of every log.
void append_log_line(const std::filesystem::path& path, std::string_view message,
                     std::uintmax_t limit = kLogFileLimit);

}  // namespace brovanthe::platform
