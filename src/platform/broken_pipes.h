#pragma once

namespace brovanthe::platform {

// A write to a pipe or socket whose reader has gone fails with EPIPE rather than ending the
// process: the log on standard output may be piped into a reader that quits first. Programs the
// process starts get the default back (child_launch resets every handler).
void ignore_broken_pipes();

}  // namespace brovanthe::platform
