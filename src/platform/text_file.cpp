#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/utf8_text.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  // Non-blocking open and a type check: a FIFO or a device in place of the
  // file would otherwise block the reader or feed it without end.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return system_error(errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return system_error(errno);
  if (!S_ISREG(status.st_mode)) return Error("not a regular file");
  return read_utf8_file(fd);
}

Result<std::string> read_utf8_file(const UniqueFd& fd) {
  struct stat status {};
  std::string text;
  // The size is only a first guess: the file may grow while it is read.
  if (::fstat(fd.get(), &status) == 0 && status.st_size > 0) text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[8192];
  while (true) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return system_error(errno);
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  if (!is_valid_utf8(text)) return Error("stream did not contain valid UTF-8");
  return text;
}

}  // namespace brovanthe::platform
