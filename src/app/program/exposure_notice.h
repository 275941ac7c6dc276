#pragma once

#include <string>

#include "config/listen_address.h"

namespace brovanthe {

// The line of standard output, when the gateway listens beyond this machine,
// that says anyone who reaches its port can drive the sessions (the gateway
// asks no one who they are) and how to keep it to this machine. Empty when it
// listens on loopback.
std::string exposure_notice(const ListenAddress& listen);

}  // namespace brovanthe
