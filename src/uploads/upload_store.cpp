/*
 * Turns a base64 upload into a JPEG file on disk. The text is measured, decoded and checked first,
 * then a folder is chosen, and last a name is built from the sent name and the clock and handed to
 * the file writer. A failure at any step returns its error at once, so later steps never run.
 */
#include "uploads/upload_store.h"

#include <string>
#include <system_error>

#include "base/base64.h"
#include "base/utf8_text.h"
#include "platform/app_paths.h"
#include "platform/file_error.h"
#include "platform/new_file_writer.h"
#include "uploads/upload_name.h"

namespace brovanthe {
namespace {

constexpr std::string_view kJpegSignature = "\xFF\xD8\xFF";
// The base64 length of the largest image: anything longer is refused before decoding.
constexpr std::size_t kMaxEncodedImageChars = 4 * ((kMaxUploadedImageBytes + 2) / 3);

Result<std::string> decode_image(std::string_view jpg_base64) {
  const auto text = trim_white_space(jpg_base64);
  // The limit is 4 * 1747627 = 6990508 characters, which without padding decode to 5242881 bytes,
  // one over the image limit; hence the second size check after decoding.
  if (text.size() > kMaxEncodedImageChars) return Error("uploaded jpg is too large");
  auto image = decode_strict_base64(text);
  if (!image) return std::move(image).error().context("failed to decode uploaded jpg");
  if (image->size() > kMaxUploadedImageBytes) return Error("uploaded jpg is too large");
  // An image shorter than the signature yields a shorter view, which compares unequal, so empty
  // input is refused here too.
  if (std::string_view(*image).substr(0, kJpegSignature.size()) != kJpegSignature) {
    return Error("uploaded file is not a jpg image");
  }
  return image;
}

// Success is judged by `error`, because create_directories also returns false when the folder
// already exists.
bool create_folder(const std::filesystem::path& folder, std::error_code& error) {
  std::filesystem::create_directories(folder, error);
  return !error;
}

Result<std::filesystem::path> upload_folder(const std::optional<std::filesystem::path>& session_folder,
                                            const std::optional<std::filesystem::path>& data_folder) {
  std::error_code error;
  if (session_folder) {
    // A session folder that cannot hold the uploads (read-only, or the name taken by a file) only
    // moves them to the data folder.
    auto inside_session = *session_folder / ".brovanthe-uploads";
    // A failure here is not reported; `error` is reused for the data folder's attempt.
    if (create_folder(inside_session, error)) return inside_session;
  }
  auto folder = platform::data_file_path(data_folder, "uploads");
  if (!create_folder(folder, error)) {
    return platform::file_error("failed to create upload dir " + folder.string(), error);
  }
  return folder;
}

}  // namespace

Result<std::filesystem::path> store_uploaded_image(const std::optional<std::filesystem::path>& session_folder,
                                                   const std::optional<std::filesystem::path>& data_folder,
                                                   std::string_view file_name, std::string_view jpg_base64,
                                                   const UploadClock& clock) {
  // Decoding comes before any folder is made, so a refused image leaves nothing on disk.
  auto image = decode_image(jpg_base64);
  if (!image) return std::move(image).error();
  auto folder = upload_folder(session_folder, data_folder);
  if (!folder) return std::move(folder).error();
  const std::string stem = upload_stem(file_name);
  // Read once, so that every attempt shares one time stamp and only the retry number differs.
  const std::uint64_t time_stamp = upload_time_stamp(clock());
  const auto name_for = [&](unsigned attempt) { return upload_file_name(stem, time_stamp, attempt); };
  return platform::write_new_file(*folder, name_for, *image);
}

}  // namespace brovanthe
