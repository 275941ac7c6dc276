#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace brovanthe {

// The plain trace of the desktop side: desktop-ui.log in the data folder, or
// in the working directory when there is no data folder.
std::filesystem::path ui_log_path(const std::optional<std::filesystem::path>& data_folder);

// Appends "[{unix seconds}] {message}\n" to the UI log `log`, creating its folder; past 10 MiB the
// log is renamed to desktop-ui.log.1 and started anew. Never fails towards the caller: a line that
// cannot be written is lost. Any thread may call it; the file is opened anew for every line.
void append_ui_log(const std::filesystem::path& log, std::string_view message);

}  // namespace brovanthe
