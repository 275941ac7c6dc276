#pragma once

namespace brovanthe::platform {

// Opens the display for the window layer once per process; false when there is
// none (no DISPLAY or WAYLAND_DISPLAY, or it cannot be reached). Main thread.
bool open_desktop_display();

}  // namespace brovanthe::platform
