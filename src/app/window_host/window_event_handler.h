#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "app/window_host/desktop_user_event.h"
#include "app/window_host/desktop_window_ops.h"
#include "platform/program_stop.h"
#include "remote_gateway/gateway_handle.h"

namespace brovanthe {

// The system asks the window to close (window manager, Alt+F4, SIGINT/SIGTERM).
struct CloseRequested {};

using WindowEvent = std::variant<CloseRequested, DesktopUserEvent>;

// The event loop's handler. It owns the web view and the window and holds the
// caller's gateway slot; the close sequence requests the program's stop `stop`, empties the three
// in that order and ends the loop, tracing each step in the UI log `ui_log`. After it, events find
// nothing to act on.
//
// Main thread only, one event at a time.
class WindowEventHandler {
 public:
  WindowEventHandler(std::unique_ptr<DesktopWebViewOps> web_view, std::unique_ptr<DesktopWindowOps> window,
                     std::optional<GatewayHandle>& gateway, DesktopLoopOps& loop, platform::ProgramStop& stop,
                     std::filesystem::path ui_log);
  ~WindowEventHandler();
  WindowEventHandler(const WindowEventHandler&) = delete;
  WindowEventHandler& operator=(const WindowEventHandler&) = delete;

  void handle_window_event(const WindowEvent& event);
  // Tells the page whether the window is maximised.
  void push_window_state();

 private:
  struct Visitor;

  void close_sequence();
  void evaluate(const std::optional<std::string>& script);
  void check_clipboard(const std::string& session_id);
  void paste_clipboard(const std::string& session_id);

  // The window is declared first so that, released without the close sequence, the web view
  // still goes before the window that holds it.
  std::unique_ptr<DesktopWindowOps> window_;
  std::unique_ptr<DesktopWebViewOps> web_view_;
  std::optional<GatewayHandle>& gateway_;
  DesktopLoopOps& loop_;
  platform::ProgramStop& stop_;
  const std::filesystem::path ui_log_;
  // Clipboard answers arriving after this handler is gone are dropped.
  std::shared_ptr<WindowEventHandler*> self_;
};

}  // namespace brovanthe
