/*
 * Reads whole files into a string, with or without a UTF-8 check. The path overloads open a
 * regular file, hand its descriptor to the matching descriptor overload and add the path to any
 * error. All reading ends up in the one loop at the bottom, which runs until end of file.
 */
#include "platform/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/utf8_text.h"
#include "platform/file_error.h"
#include "platform/open_for_reading.h"

namespace brovanthe::platform {

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return file_error("failed to read " + path.string(), file.error());
  auto text = read_utf8_file(file->fd);
  if (!text) return file_error("failed to read " + path.string(), text.error());
  return text;
}

Result<std::string> read_utf8_file(const UniqueFd& fd) {
  auto text = read_file_bytes(fd);
  // A read error skips the check and is returned unchanged.
  if (text && !is_valid_utf8(*text)) return Error("stream did not contain valid UTF-8");
  return text;
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return file_error("failed to read " + path.string(), file.error());
  auto bytes = read_file_bytes(file->fd);
  if (!bytes) return file_error("failed to read " + path.string(), bytes.error());
  return bytes;
}

Result<std::string> read_file_bytes(const UniqueFd& fd) {
  struct stat status {};
  std::string text;
  // The size is only a first guess: the file may grow while it is read.
  if (::fstat(fd.get(), &status) == 0 && status.st_size > 0)
    text.reserve(static_cast<std::size_t>(status.st_size));
  // Each read may return less than the buffer holds, and only 0 means the end: 10000 bytes can
  // arrive as 8192, then 1808, then 0.
  char buffer[8192];
  while (true) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    // A signal interrupted the read before any data came, so it is simply tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_error(errno);
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

}  // namespace brovanthe::platform
