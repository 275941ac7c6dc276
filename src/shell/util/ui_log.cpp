#include "shell/util/ui_log.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/app_paths.h"

namespace brovanthe {
namespace {

constexpr std::string_view kUiLogName = "desktop-ui.log";

std::int64_t unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : seconds;
}

}  // namespace

std::filesystem::path ui_log_path() {
  if (auto folder = platform::app_data_dir()) return *folder / kUiLogName;
  return std::filesystem::path(kUiLogName);
}

void append_ui_log(std::string_view message) {
  const auto path = ui_log_path();
  if (path.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  // The whole line goes out in one write, so lines of two threads do not mix.
  const std::string line = fmt::format("[{}] {}\n", unix_seconds_now(), message);
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file) return;
  file.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace brovanthe
