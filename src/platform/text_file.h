#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

// The whole file at `path` as text. Fails with "failed to read {path}:
// {reason}" when the file cannot be opened or read, and when its bytes are not
// valid UTF-8.
Result<std::string> read_utf8_file(const std::filesystem::path& path);
// The same for a file already open, read from its current offset; the error is
// the reason alone.
Result<std::string> read_utf8_file(const UniqueFd& file);

// The whole file as bytes, whatever they hold; fails as read_utf8_file does.
Result<std::string> read_file_bytes(const std::filesystem::path& path);
Result<std::string> read_file_bytes(const UniqueFd& file);

}  // namespace brovanthe::platform
