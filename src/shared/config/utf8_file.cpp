/*
 * Reads a whole file into memory and hands it back only if all of it is well-formed UTF-8. The
 * descriptor lives in a small owner that closes it on every return path. The bytes are gathered
 * first and checked once at the end, so a sequence split between two reads is not mistaken for a
 * broken one. An open or read failure comes back as the system's error, a bad sequence as its byte
 * offset.
 */
#include "shared/config/utf8_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

namespace brovanthe {
namespace {

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copying is deleted because two owners would close the same descriptor twice.
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool opened() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The offset of the first byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF are malformed).
std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // Only the second byte's range narrows with the lead: after E0 it starts at A0, so E0 80 80 is
    // refused as overlong, and after ED it ends at 9F, which shuts out surrogates.
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_min = 0xA0;
      if (lead == 0xED) second_max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_min = 0x90;
      if (lead == 0xF4) second_max = 0x8F;
    } else {
      return at;
    }
    // A sequence cut off by the end of the text is reported at its lead byte.
    if (text.size() - at < length) return at;
    if (length > 1) {
      const auto second = static_cast<unsigned char>(text[at + 1]);
      if (second < second_min || second > second_max) return at;
      for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(static_cast<unsigned char>(text[at + i]))) return at;
      }
    }
    at += length;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  ReadOnlyFile file(path);
  if (!file.opened()) return system_error(errno);
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(file.fd(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  if (auto offset = first_invalid_utf8(text)) {
    return Error(fmt::format("invalid UTF-8 sequence at byte offset {}", *offset));
  }
  return text;
}

}  // namespace brovanthe
