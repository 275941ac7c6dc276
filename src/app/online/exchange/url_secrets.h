#pragma once

#include <string>
#include <string_view>

namespace brovanthe {

// The text with every URL inside it ("scheme://...") stripped of its user info, query and fragment, so
// that error texts of network libraries can be shown and logged without the tokens a URL may carry.
std::string without_url_secrets(std::string_view text);

}  // namespace brovanthe
