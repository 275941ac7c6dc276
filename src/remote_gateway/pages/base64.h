#pragma once

#include <string>
#include <string_view>

namespace brovanthe::pages {

// Standard Base64 (RFC 4648 alphabet) with "=" padding and no line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace brovanthe::pages
