#include "platform/desktop/desktop_display.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace brovanthe::platform {

bool open_desktop_display() {
  static const bool opened = [] {
    // WebKit's GPU buffer path leaves the window blank on displays without a usable GPU (virtual
    // machines, remote X); the shared-memory path paints everywhere. The user's own setting wins.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    return gtk_init_check(nullptr, nullptr) != 0;
  }();
  return opened;
}

}  // namespace brovanthe::platform
