#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace brovanthe {

using UploadClock = std::function<std::chrono::system_clock::time_point()>;

// The largest decoded image accepted (5 MiB, inclusive).
inline constexpr std::size_t kMaxUploadedImageBytes = 5'242'880;

// Checks a JPEG sent as base64 and stores it as a new file: in ".brovanthe-uploads" inside
// `session_folder` when that can be created, else in "uploads" under `data_folder`, else (without
// one) in "uploads" under the working directory. The name is "{stem}-{milliseconds}.jpg" (see
// upload_name.h); a name already taken gets "-1", "-2", ... before ".jpg", so no upload replaces
// another. Returns the stored file's path. Errors, outermost message: "failed to decode uploaded
// jpg", "uploaded jpg is too large", "uploaded file is not a jpg image" (these create nothing),
// "failed to create upload dir {folder}", "failed to write {file}" (no partial file stays).
// Blocks for the decoding and the file system work.
Result<std::filesystem::path> store_uploaded_image(const std::optional<std::filesystem::path>& session_folder,
                                                   const std::optional<std::filesystem::path>& data_folder,
                                                   std::string_view file_name, std::string_view jpg_base64,
                                                   const UploadClock& clock = std::chrono::system_clock::now);

}  // namespace brovanthe
