// Opens a window asked larger than the screen (the desktop window's restored size) on an X server
// without a window manager, which neither places nor maximises it, and checks that all of it is on
// the screen: its close and language buttons sit in its top-right corner. Exit 0 on success, 77
// without a display.
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/desktop/desktop_display.h"
#include "platform/desktop/native_window.h"

namespace {

struct Placed {
  GdkRectangle frame{};
  bool shown = false;
};

// The window's place on the screen once it is shown there and its size has settled, or after ten
// seconds without.
Placed place_of(brovanthe::platform::NativeWindow& window) {
  Placed placed;
  auto* widget = static_cast<GtkWidget*>(window.toplevel());
  for (int read = 0; read < 400; ++read) {
    while (gtk_events_pending()) gtk_main_iteration();
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (gdk_window != nullptr && gdk_window_is_viewable(gdk_window)) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(gdk_window, &frame);
      const bool settled = placed.shown && frame.x == placed.frame.x && frame.y == placed.frame.y &&
                           frame.width == placed.frame.width && frame.height == placed.frame.height;
      placed = {frame, true};
      if (settled) return placed;
    }
    g_usleep(25'000);
  }
  return placed;
}

}  // namespace

int main() {
  if (!brovanthe::platform::open_desktop_display()) {
    std::puts("no display: skipped");
    return 77;
  }
  // The X server has one monitor, so its geometry is the whole screen.
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) {
    std::puts("FAILED: the display has no monitor");
    return 1;
  }
  GdkRectangle screen{};
  gdk_monitor_get_geometry(monitor, &screen);
  const int screen_width = screen.width;
  const int screen_height = screen.height;
  constexpr int kAskedWidth = 1560;
  constexpr int kAskedHeight = 920;
  if (screen_width >= kAskedWidth || screen_height >= kAskedHeight) {
    std::printf("FAILED: the screen (%dx%d) must be smaller than the window asked\n", screen_width,
                screen_height);
    return 1;
  }
  const std::vector<std::uint8_t> icon(4 * 4 * 4, 0xff);
  auto window = brovanthe::platform::NativeWindow::create({
      .title = "Fit check",
      .width = kAskedWidth,
      .height = kAskedHeight,
      .min_width = 980,
      .min_height = 640,
      .background = {6, 16, 24},
      .icon_rgba = icon,
      .icon_width = 4,
      .icon_height = 4,
  });
  if (!window) {
    std::printf("FAILED: %s\n", window.error().chain().c_str());
    return 1;
  }
  const Placed placed = place_of(**window);
  if (!placed.shown) {
    std::puts("FAILED: the window was never shown");
    return 1;
  }
  const GdkRectangle& frame = placed.frame;
  std::printf("window at %d,%d, %dx%d on a %dx%d screen\n", frame.x, frame.y, frame.width, frame.height,
              screen_width, screen_height);
  if (frame.x < 0 || frame.y < 0 || frame.x + frame.width > screen_width ||
      frame.y + frame.height > screen_height) {
    std::puts("FAILED: part of the window is off the screen");
    return 1;
  }
  return 0;
}
