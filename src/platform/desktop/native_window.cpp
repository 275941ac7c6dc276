/*
 * Builds and drives an undecorated GTK top-level window whose moving, resizing and cursor are
 * asked for by its content. create() prepares the icon, fits the window to the screen, sets its
 * background and connects the signals, then shows it. The signal handlers write the maximised and
 * minimised flags and the latest button press into a heap-allocated State, which the methods read
 * later. begin_drag() depends on that recorded press, and a close request only calls the owner's
 * handler, leaving the window to live until the destructor.
 */
#include "platform/desktop/native_window.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <optional>

namespace brovanthe::platform {
namespace {

// The latest press in root (screen) coordinates, with the button and event time that GTK needs to
// start a move or resize drag.
struct ButtonPress {
  guint button = 0;
  int root_x = 0;
  int root_y = 0;
  guint32 time = 0;
};

// Maps border codes to GDK edges, so kHitTestTopLeft gives the north-west edge. Other codes, the
// caption's among them, give none.
std::optional<GdkWindowEdge> resize_edge(int hit_test_code) {
  switch (hit_test_code) {
    case kHitTestLeft:
      return GDK_WINDOW_EDGE_WEST;
    case kHitTestRight:
      return GDK_WINDOW_EDGE_EAST;
    case kHitTestTop:
      return GDK_WINDOW_EDGE_NORTH;
    case kHitTestTopLeft:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case kHitTestTopRight:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case kHitTestBottom:
      return GDK_WINDOW_EDGE_SOUTH;
    case kHitTestBottomLeft:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case kHitTestBottomRight:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
    default:
      return std::nullopt;
  }
}

const char* cursor_name(WindowCursor cursor) {
  switch (cursor) {
    case WindowCursor::ResizeWestEast:
      return "ew-resize";
    case WindowCursor::ResizeNorthSouth:
      return "ns-resize";
    case WindowCursor::ResizeNorthWestSouthEast:
      return "nwse-resize";
    case WindowCursor::ResizeNorthEastSouthWest:
      return "nesw-resize";
    case WindowCursor::Arrow:
      // Arrow shares the fallback below, so a value outside the enumeration also gets the default
      // cursor.
      break;
  }
  return "default";
}

// On success the caller owns one reference to the pixbuf and must release it.
Result<GdkPixbuf*> icon_pixbuf(const NativeWindowSettings& settings) {
  if (settings.icon_width <= 0 || settings.icon_height <= 0) return Error("icon has no pixels");
  const auto row = static_cast<std::size_t>(settings.icon_width) * 4;
  // The pixels must be tightly packed RGBA: a 32 x 32 icon has rows of 128 bytes and needs exactly
  // 4096. A shorter buffer would let the pixbuf read past its end.
  if (settings.icon_rgba.size() != row * static_cast<std::size_t>(settings.icon_height)) {
    return Error(fmt::format("icon holds {} bytes, not {} x {} pixels", settings.icon_rgba.size(),
                             settings.icon_width, settings.icon_height));
  }
  GBytes* bytes = g_bytes_new(settings.icon_rgba.data(), settings.icon_rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, true, 8, settings.icon_width,
                                                settings.icon_height, static_cast<int>(row));
  // The pixbuf holds its own reference to the bytes, which are a copy of the settings' pixels, so
  // the settings need not outlive it.
  g_bytes_unref(bytes);
  if (pixbuf == nullptr) return Error("the image layer refused the icon pixels");
  return pixbuf;
}

// The work area of the screen the window opens on (the primary monitor's, else the first's), less
// panels and docks; none when the display names no monitor.
std::optional<GdkRectangle> work_area() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // An empty area would shrink the window to nothing, so it counts as having no area.
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return area;
}

// Without a window manager to place and maximise it, a window larger than the screen would keep its
// close and language buttons off the screen: it opens within the work area, centred.
void fit_to_work_area(GtkWindow* window, const NativeWindowSettings& settings) {
  int width = settings.width;
  int height = settings.height;
  GdkGeometry limits{};
  limits.min_width = settings.min_width;
  limits.min_height = settings.min_height;
  // With no known work area the requested sizes stand and placement is left to the system.
  if (const auto area = work_area()) {
    width = std::min(width, area->width);
    height = std::min(height, area->height);
    // The minimum shrinks too; otherwise the size hint would force the window back beyond the work
    // area.
    limits.min_width = std::min(limits.min_width, area->width);
    limits.min_height = std::min(limits.min_height, area->height);
    // Adding the area's origin keeps the window clear of panels. An 800 x 600 window in a 1920 x
    // 1040 area starting at (0, 40) goes to (560, 260).
    gtk_window_move(window, area->x + (area->width - width) / 2, area->y + (area->height - height) / 2);
  }
  gtk_window_set_default_size(window, width, height);
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
}

}  // namespace

// The signal handlers keep a raw pointer to this, so it stays at one heap address while the
// unique_ptr owning it moves into the window object.
struct NativeWindow::State {
  GtkWidget* window = nullptr;
  GtkGesture* press_watch = nullptr;
  std::optional<ButtonPress> last_press;
  bool maximized = false;
  bool minimized = false;
  std::function<void()> close_handler;
};

Result<std::unique_ptr<NativeWindow>> NativeWindow::create(const NativeWindowSettings& settings) {
  // Built before the window, so a bad icon fails with nothing to destroy.
  auto icon = icon_pixbuf(settings);
  if (!icon) return Error(fmt::format("failed to build server window icon: {}", icon.error().message()));
  auto state = std::make_unique<State>();
  state->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (state->window == nullptr) {
    g_object_unref(*icon);
    return Error("failed to create desktop window", Error("the window layer made no window"));
  }
  GtkWindow* window = GTK_WINDOW(state->window);
  gtk_window_set_title(window, settings.title.c_str());
  fit_to_work_area(window, settings);
  gtk_window_set_decorated(window, false);
  gtk_window_set_icon(window, *icon);
  // The window keeps its own reference to the icon, so this one can go.
  g_object_unref(*icon);

  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule =
      fmt::format("window {{ background-color: rgb({},{},{}); }}", settings.background.red,
                  settings.background.green, settings.background.blue);
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(state->window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  State* raw = state.get();
  g_signal_connect(state->window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* self = static_cast<State*>(data);
                     if (self->close_handler) self->close_handler();
                     // Returning true stops GTK's default handling, which would destroy the window
                     // while this object still points to it.
                     return true;
                   }),
                   raw);
  g_signal_connect(state->window, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
                     auto* self = static_cast<State*>(data);
                     // Only an event that changes the maximised state may overwrite the flag;
                     // others would undo the value set_maximized() stored before the window
                     // manager acted.
                     if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
                       self->maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
                     }
                     self->minimized = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
                     // Returning false lets GTK's other handlers see the event as well.
                     return false;
                   }),
                   raw);
  // The page asks for a drag after its own mousedown; the drag needs that press's time and place,
  // so presses are watched before the web view gets them.
  state->press_watch = gtk_gesture_multi_press_new(state->window);
  // Button 0 means any button; the default would report only the primary one.
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(state->press_watch), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(state->press_watch), GTK_PHASE_CAPTURE);
  g_signal_connect(state->press_watch, "pressed",
                   G_CALLBACK(+[](GtkGestureMultiPress* gesture, int, double, double, gpointer data) {
                     auto* self = static_cast<State*>(data);
                     GtkGesture* base = GTK_GESTURE(gesture);
                     const GdkEvent* event =
                         gtk_gesture_get_last_event(base, gtk_gesture_get_last_updated_sequence(base));
                     if (event == nullptr) return;
                     ButtonPress press;
                     double root_x = 0;
                     double root_y = 0;
                     gdk_event_get_root_coords(event, &root_x, &root_y);
                     press.root_x = static_cast<int>(root_x);
                     press.root_y = static_cast<int>(root_y);
                     press.button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
                     press.time = gdk_event_get_time(event);
                     self->last_press = press;
                   }),
                   raw);
  gtk_widget_show(state->window);
  return std::unique_ptr<NativeWindow>(new NativeWindow(std::move(state)));
}

NativeWindow::NativeWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

NativeWindow::~NativeWindow() {
  // The gesture reference belongs to this object and is released while its window still exists.
  // State outlives both calls, so handlers that run during destruction still find it.
  g_object_unref(state_->press_watch);
  gtk_widget_destroy(state_->window);
}

void NativeWindow::on_close_request(std::function<void()> handler) {
  state_->close_handler = std::move(handler);
}

void NativeWindow::set_maximized(bool maximized) {
  // Recorded at once so is_maximized() reflects the request; a later window-state event brings the
  // flag in line with what really happened.
  state_->maximized = maximized;
  if (maximized) {
    gtk_window_maximize(GTK_WINDOW(state_->window));
  } else {
    gtk_window_unmaximize(GTK_WINDOW(state_->window));
  }
}

bool NativeWindow::is_maximized() const { return state_->maximized; }

void NativeWindow::minimize() { gtk_window_iconify(GTK_WINDOW(state_->window)); }

bool NativeWindow::is_visible() const { return gtk_widget_get_visible(state_->window); }

bool NativeWindow::is_minimized() const { return state_->minimized; }

void NativeWindow::begin_drag(int hit_test_code) {
  // A drag needs a real press to start from, so nothing happens before the first one.
  if (!state_->last_press) return;
  const ButtonPress& press = *state_->last_press;
  GtkWindow* window = GTK_WINDOW(state_->window);
  if (hit_test_code == kHitTestCaption) {
    gtk_window_begin_move_drag(window, static_cast<int>(press.button), press.root_x, press.root_y,
                               press.time);
  } else if (auto edge = resize_edge(hit_test_code)) {
    gtk_window_begin_resize_drag(window, *edge, static_cast<int>(press.button), press.root_x, press.root_y,
                                 press.time);
  }
}

void NativeWindow::set_cursor(WindowCursor cursor) {
  GdkWindow* window = gtk_widget_get_window(state_->window);
  // There is no GDK window until the widget is realised, and so nothing to set a cursor on.
  if (window == nullptr) return;
  GdkCursor* shape = gdk_cursor_new_from_name(gdk_window_get_display(window), cursor_name(cursor));
  gdk_window_set_cursor(window, shape);
  // The web view draws into a window of its own, which would otherwise keep its cursor.
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(state_->window))) {
    if (GdkWindow* inner = gtk_widget_get_window(child); inner != nullptr && inner != window) {
      gdk_window_set_cursor(inner, shape);
    }
  }
  // The GDK windows hold their own references. The shape is null when the cursor theme lacks the
  // name, and the windows then use their parent's cursor.
  if (shape != nullptr) g_object_unref(shape);
}

// GTK allocates in logical units, so the result is in device pixels: a width of 1200 at scale 2
// gives 2400.
int NativeWindow::client_width() const {
  return gtk_widget_get_allocated_width(state_->window) * gtk_widget_get_scale_factor(state_->window);
}

int NativeWindow::client_height() const {
  return gtk_widget_get_allocated_height(state_->window) * gtk_widget_get_scale_factor(state_->window);
}

double NativeWindow::scale_factor() const { return gtk_widget_get_scale_factor(state_->window); }

void NativeWindow::focus() {
  // A hidden or minimised window is left as it is, since presenting it would bring it back on
  // screen.
  if (!is_visible() || is_minimized()) return;
  GtkWindow* window = GTK_WINDOW(state_->window);
  if (!gtk_window_is_active(window)) gtk_window_present(window);
}

// The pointer is borrowed: the window stays owned by this object and is destroyed with it.
void* NativeWindow::toplevel() const { return state_->window; }

}  // namespace brovanthe::platform
