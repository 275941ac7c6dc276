#pragma once

namespace brovanthe::platform {

// Ends the process with `code` at once, after flushing the standard streams:
// no static destructors and no atexit handlers run, so detached worker threads
// that still run cannot race them.
[[noreturn]] void end_process_now(int code);

}  // namespace brovanthe::platform
