/*
 * Compares the effective user id with 0, so a set-user-ID root start counts too.
 */
#include "platform/elevation.h"

#include <unistd.h>

namespace brovanthe::platform {

bool running_elevated() { return ::geteuid() == 0; }

}  // namespace brovanthe::platform
