#pragma once

namespace brovanthe::platform {

// Keeps a descriptor out of programs this process starts. Socket libraries open theirs
// inheritable, and a helper program the window's web view starts would otherwise hold the
// gateway's port open after the program ended. Returns false when the flag cannot be set.
bool set_close_on_exec(int fd);

}  // namespace brovanthe::platform
