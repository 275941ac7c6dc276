#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brovanthe {

// The application/x-www-form-urlencoded byte serializer of the WHATWG URL Standard: ASCII letters,
// digits and "*-._" stay, a blank becomes "+", every other byte "%XX" with upper-case digits.
std::string form_urlencode(std::string_view text);

// "key=value" pairs, each side encoded, joined by "&".
std::string form_urlencoded_query(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace brovanthe
