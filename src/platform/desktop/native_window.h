#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/desktop/window_cursor.h"

namespace brovanthe::platform {

struct RgbColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct NativeWindowSettings {
  std::string title;
  // Logical pixels. The window opens no larger than the screen's work area, and within it.
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  RgbColour background;
  // Straight RGBA, rows top to bottom, width * 4 bytes a row.
  std::vector<std::uint8_t> icon_rgba;
  int icon_width = 0;
  int icon_height = 0;
};

// A visible top-level window without a system frame. Main thread only.
class NativeWindow {
 public:
  // Fails with "failed to build server window icon: {}" when the icon pixels are
  // refused, and with "failed to create desktop window" when the window cannot be made.
  static Result<std::unique_ptr<NativeWindow>> create(const NativeWindowSettings& settings);
  // Destroys the window.
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // The system's close request (window manager, Alt+F4); the window stays until destroyed.
  void on_close_request(std::function<void()> handler);

  void set_maximized(bool maximized);
  // The last state asked for or reported by the window manager.
  bool is_maximized() const;
  void minimize();
  bool is_visible() const;
  bool is_minimized() const;
  // A move (hit-test code 2) or edge-resize drag (10 to 17) from the last
  // button press; other codes and a window never pressed do nothing.
  void begin_drag(int hit_test_code);
  void set_cursor(WindowCursor cursor);
  // The client area in physical pixels.
  int client_width() const;
  int client_height() const;
  double scale_factor() const;
  // Brings a visible, not minimised window to the foreground.
  void focus();

  // The GtkWindow, for this layer's web view.
  void* toplevel() const;

 private:
  struct State;
  explicit NativeWindow(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace brovanthe::platform
