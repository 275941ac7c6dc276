#pragma once

#include <string>
#include <string_view>

namespace brovanthe::platform {

// Whether a link is an http or https address, the only kind handed to the system browser.
bool is_web_link(std::string_view uri);

// Opens an http or https address with the user's default handler; anything else,
// and any failure, is dropped. Main thread.
void open_in_system_browser(const std::string& uri);

}  // namespace brovanthe::platform
