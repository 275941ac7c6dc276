/*
 * Reads a file through a raw descriptor in pieces of up to 8 KiB until end of file, then hands out
 * the bytes only if the text as a whole passes is_valid_utf8.
 */
#include "terminal_core/agents/utf8_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"
#include "terminal_core/agents/utf8_text.h"

namespace brovanthe::agents {

std::optional<std::string> read_utf8_file(const std::filesystem::path& file) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat status {};
  std::string text;
  // The size is only a first guess: the file may grow while it is read.
  if (::fstat(fd.get(), &status) == 0 && status.st_size > 0)
    text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[8192];
  while (true) {
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    // A signal can interrupt the read before data arrives; that is no failure, so read again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace brovanthe::agents
