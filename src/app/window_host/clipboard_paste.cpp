/*
 * Turns a clipboard snapshot into what a paste needs: a test for whether there is anything to
 * paste, and a conversion to text plus a Base64 JPEG. The pixel buffer is checked before the
 * encoder reads it through a bare pointer.
 */
#include "app/window_host/clipboard_paste.h"

#include <limits>

#include "app/window_host/jpeg_encoder.h"
#include "base/base64.h"
#include "base/utf8_text.h"

namespace brovanthe {
namespace {

constexpr int kJpegQuality = 72;

// Comparing by division first keeps row * height from wrapping round to a small number that would
// pass. A 2 x 3 image has rows of 8 bytes and needs 24; a height of 0 skips the division.
bool layout_is_valid(const platform::ClipboardImage& image) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t row = std::uint64_t{image.width} * 4;
  if (image.height != 0 && row > kMax / image.height) return false;
  return image.rgba.size() >= row * image.height;
}

}  // namespace

bool clipboard_has_content(const platform::ClipboardContent& clipboard) {
  if (clipboard.text && !trim_white_space(*clipboard.text).empty()) return true;
  return clipboard.image.has_value();
}

Result<NativePaste> read_clipboard_for_paste(std::string session_id,
                                             const platform::ClipboardContent& clipboard) {
  NativePaste paste{std::move(session_id), clipboard.text.value_or(""), std::nullopt};
  if (!clipboard.image) return paste;
  const platform::ClipboardImage& image = *clipboard.image;
  if (!layout_is_valid(image)) return Error("clipboard image layout is invalid");
  // Extra bytes past width * height * 4 are never read: the encoder takes exactly that many.
  auto jpeg = encode_jpeg_from_rgba(image.rgba.data(), image.width, image.height, kJpegQuality);
  if (!jpeg) return std::move(jpeg).error().context("failed to encode clipboard image");
  paste.jpg_base64 = encode_base64(*jpeg);
  return paste;
}

std::string_view clipboard_warning_fallback() { return "\"剪贴板读取失败\""; }

}  // namespace brovanthe
