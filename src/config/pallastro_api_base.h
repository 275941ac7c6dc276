#pragma once

#include <string>

namespace brovanthe {

// The account service's base URL from a PALLASTRO_API_BASE value: the default
// "https://pallastro.invalid" when unset or blank, else the value without
// surrounding blanks and trailing slashes (paths are appended to it).
std::string pallastro_api_base_from(const char* setting);

}  // namespace brovanthe
