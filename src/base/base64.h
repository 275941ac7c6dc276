#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace brovanthe {

// Standard Base64 (RFC 4648 section 4 alphabet) with "=" padding and no line breaks.
std::string encode_base64(std::string_view bytes);

// Decodes standard Base64 (RFC 4648 section 4) and accepts only its canonical form: the "+" and "/"
// alphabet, "=" padding present exactly as the length needs, no white space or other characters
// anywhere, and zero bits after the last data bit. Anything else is an error saying what is wrong.
Result<std::string> decode_strict_base64(std::string_view text);

}  // namespace brovanthe
