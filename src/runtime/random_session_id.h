#pragma once

#include "protocol/session_id.h"

namespace brovanthe {

// A new session id from the kernel's random source.
SessionId random_session_id();

}  // namespace brovanthe
