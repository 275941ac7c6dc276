#include "platform/log_file.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

namespace brovanthe::platform {
namespace {

std::int64_t unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : seconds;
}

// Two threads that found the same full log would otherwise both rename it, and the second would
// replace the first one's ".1" with a nearly empty file.
std::mutex& log_files_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void append_log_line(const std::filesystem::path& path, std::string_view message, std::uintmax_t limit) {
  std::string line = "[" + std::to_string(unix_seconds_now()) + "] ";
  line.append(message);
  line.push_back('\n');
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  std::lock_guard guard(log_files_lock());
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > 0 && size + line.size() > limit) {
    std::filesystem::path set_aside = path;
    set_aside += ".1";
    std::filesystem::rename(path, set_aside, error);
  }
  // The whole line goes out in one write.
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file) return;
  file.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace brovanthe::platform
