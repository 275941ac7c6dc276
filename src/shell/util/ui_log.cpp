/*
 * Appends messages to the UI log in the app data folder, or to a file of the same name in the
 * working directory when that folder is unavailable.
 */
#include "shell/util/ui_log.h"

#include "platform/app_paths.h"
#include "platform/log_file.h"

namespace brovanthe {
namespace {

constexpr std::string_view kUiLogName = "desktop-ui.log";

}  // namespace

std::filesystem::path ui_log_path() {
  if (auto folder = platform::app_data_dir()) return *folder / kUiLogName;
  return std::filesystem::path(kUiLogName);
}

void append_ui_log(std::string_view message) { platform::append_log_line(ui_log_path(), message); }

}  // namespace brovanthe
