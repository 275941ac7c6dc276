#pragma once

#include <functional>
#include <string>

#include "app/window_host/edge_zone.h"
#include "platform/desktop/clipboard_content.h"
#include "platform/desktop/window_cursor.h"

namespace brovanthe {

// What the window events do to the native window. Failures are the window
// layer's business and are not reported.
class DesktopWindowOps {
 public:
  virtual ~DesktopWindowOps() = default;
  virtual bool is_maximized() const = 0;
  virtual void set_maximized(bool maximized) = 0;
  virtual void minimize() = 0;
  // A move (caption) or edge-resize drag by frame hit-test code, from the last button press.
  virtual void begin_drag(int hit_test_code) = 0;
  virtual void set_cursor(platform::WindowCursor cursor) = 0;
  virtual PhysicalSize client_size() const = 0;
  virtual double scale_factor() const = 0;
  // Brings a visible, not minimised window to the foreground.
  virtual void focus() = 0;
};

class DesktopWebViewOps {
 public:
  virtual ~DesktopWebViewOps() = default;
  // Fire and forget: the result and any error are ignored.
  virtual void evaluate_script(const std::string& script) = 0;
};

// The event loop's side: ending it, and reading the clipboard without a nested loop.
class DesktopLoopOps {
 public:
  virtual ~DesktopLoopOps() = default;
  virtual void exit(int code) = 0;
  // Calls `done` later on the main thread with what the clipboard holds.
  virtual void read_clipboard(std::function<void(platform::ClipboardContent)> done) = 0;
  // Cancels the folder dialogs still open, so no gateway request waits on one.
  virtual void cancel_folder_dialogs() = 0;
};

}  // namespace brovanthe
