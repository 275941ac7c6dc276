#pragma once

#include <functional>

#include "platform/desktop/clipboard_content.h"

namespace brovanthe::platform {

// Reads the clipboard's text and image with the window layer's asynchronous
// requests (no nested main loop) and calls `done` with both on the main loop.
// Main thread; needs an open display.
void read_clipboard(std::function<void(ClipboardContent)> done);

}  // namespace brovanthe::platform
