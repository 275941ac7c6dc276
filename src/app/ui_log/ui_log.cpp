/*
 * Fixes the UI log's file name and leaves building the path and writing lines to the platform
 * helpers; the caller keeps the path between calls.
 */
#include "app/ui_log/ui_log.h"

#include "platform/app_paths.h"
#include "platform/log_file.h"

namespace brovanthe {
namespace {

constexpr std::string_view kUiLogName = "desktop-ui.log";

}  // namespace

std::filesystem::path ui_log_path(const std::optional<std::filesystem::path>& data_folder) {
  return platform::data_file_path(data_folder, kUiLogName);
}

void append_ui_log(const std::filesystem::path& log, std::string_view message) {
  platform::append_log_line(log, message);
}

}  // namespace brovanthe
