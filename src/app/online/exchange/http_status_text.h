#pragma once

#include <string>

namespace brovanthe {

// A status as the online service errors show it: the number, a blank and its standard reason
// phrase ("404 Not Found"), or "<unknown status code>" for a code without one.
std::string http_status_text(int status);

}  // namespace brovanthe
