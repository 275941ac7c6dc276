/*
 * Flushes every open C output stream, then ends without further cleanup.
 */
#include "platform/process_end.h"

#include <unistd.h>

#include <cstdio>

namespace brovanthe::platform {

void end_process_now(int code) {
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace brovanthe::platform
