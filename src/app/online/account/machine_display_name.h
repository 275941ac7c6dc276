#pragma once

#include <optional>
#include <string>

namespace brovanthe {

// The name this machine shows the account service: COMPUTERNAME, else HOSTNAME (shells seldom
// export it on Linux), else the system's host name; trimmed, and "Tavo" when the first of them that
// is set (as valid UTF-8) is blank or none is. Never fails.
std::string machine_display_name_from(const std::optional<std::string>& computer_name,
                                      const std::optional<std::string>& host_name);

}  // namespace brovanthe
