#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/desktop/clipboard_content.h"

namespace brovanthe {

// The clipboard's content for a pane's Paste.
struct NativePaste {
  std::string session_id;
  std::string text;
  // A JPEG of the clipboard image in Base64; none without a readable image.
  std::optional<std::string> jpg_base64;

  bool operator==(const NativePaste&) const = default;
};

// Whether Paste has anything to paste: text that is not blank, or an image.
bool clipboard_has_content(const platform::ClipboardContent& clipboard);

// The text and the image as a JPEG (quality 72) in Base64. Fails with "clipboard
// image layout is invalid" when the pixels are fewer than the size says, and with
// "failed to encode clipboard image" when the encoder refuses the image; a failure
// delivers neither part.
Result<NativePaste> read_clipboard_for_paste(std::string session_id,
                                             const platform::ClipboardContent& clipboard);

// The JSON string standing in for a clipboard error that cannot be written as JSON.
std::string_view clipboard_warning_fallback();

}  // namespace brovanthe
