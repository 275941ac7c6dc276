#include "platform/desktop/desktop_display.h"

#include <gtk/gtk.h>

namespace brovanthe::platform {

bool open_desktop_display() {
  static const bool opened = gtk_init_check(nullptr, nullptr);
  return opened;
}

}  // namespace brovanthe::platform
