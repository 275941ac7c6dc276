/*
 * Carries out window events by dispatching each on its type to a visitor, which drives the window,
 * the web view or the close sequence. Answers for the page travel back as scripts run in the web
 * view. The window and web view pointers become null on closing, so actions test them first.
 * Clipboard requests finish later in a callback, which must find out again whether the handler and
 * its web view still exist.
 */
#include "app/window_host/window_event_handler.h"

#include "app/ui_log/ui_log.h"
#include "app/window_host/clipboard_paste.h"
#include "app/window_host/desktop_scripts.h"

namespace brovanthe {

struct WindowEventHandler::Visitor {
  WindowEventHandler& handler;

  void operator()(const CloseRequested&) const { handler.close_sequence(); }
  // The user events are a variant nested in WindowEvent, so a second visit with the same visitor
  // reaches the overload for the actual event.
  void operator()(const DesktopUserEvent& event) const { std::visit(*this, event); }
  void operator()(const Close&) const { handler.close_sequence(); }
  void operator()(const Minimize&) const {
    if (handler.window_) handler.window_->minimize();
  }
  void operator()(const Maximize&) const {
    if (!handler.window_) return;
    // Toggles: the same message maximises and restores.
    handler.window_->set_maximized(!handler.window_->is_maximized());
    handler.push_window_state();
  }
  void operator()(const DragWindow&) const {
    if (handler.window_) handler.window_->begin_drag(platform::kHitTestCaption);
  }
  void operator()(const CheckClipboard& event) const { handler.check_clipboard(event.session_id); }
  void operator()(const PasteClipboard& event) const { handler.paste_clipboard(event.session_id); }
  void operator()(const PageLoaded&) const {
    if (handler.window_) handler.window_->focus();
    // Only a loaded page has the hook: the state the window started in reaches it now.
    handler.push_window_state();
  }
  void operator()(const Locale& event) const {
    if (handler.web_view_) handler.web_view_->evaluate_script(locale_script(event.tag));
  }
  void operator()(const MouseDown& event) const {
    if (!handler.window_) return;
    const EdgeZone zone = zone_of(event.x, event.y);
    // Away from the border there is no code, and the press starts no drag.
    if (zone.hit_test_code) handler.window_->begin_drag(*zone.hit_test_code);
  }
  void operator()(const MouseMove& event) const {
    if (handler.window_) handler.window_->set_cursor(zone_of(event.x, event.y).cursor);
  }

  // Uses the window without a test, so callers must check it first. Size and scale are asked for
  // on each event, so no stale value survives a resize.
  EdgeZone zone_of(std::int32_t x, std::int32_t y) const {
    return edge_zone(x, y, handler.window_->client_size(), handler.window_->scale_factor());
  }
};

// The gateway slot, loop and stop are held by reference and must outlive the handler.
WindowEventHandler::WindowEventHandler(std::unique_ptr<DesktopWebViewOps> web_view,
                                       std::unique_ptr<DesktopWindowOps> window,
                                       std::optional<GatewayHandle>& gateway, DesktopLoopOps& loop,
                                       platform::ProgramStop& stop, std::filesystem::path ui_log)
    : window_(std::move(window)),
      web_view_(std::move(web_view)),
      gateway_(gateway),
      loop_(loop),
      stop_(stop),
      ui_log_(std::move(ui_log)),
      self_(std::make_shared<WindowEventHandler*>(this)) {}

WindowEventHandler::~WindowEventHandler() = default;

void WindowEventHandler::handle_window_event(const WindowEvent& event) { std::visit(Visitor{*this}, event); }

void WindowEventHandler::push_window_state() {
  if (!web_view_ || !window_) return;
  web_view_->evaluate_script(window_state_script(window_->is_maximized()));
}

// The web view goes before the window that holds it, and the loop ends last. On a second run the
// tests skip what is already released, but the stop request, the first log line, the dialog
// cancelling and the exit are repeated.
void WindowEventHandler::close_sequence() {
  append_ui_log(ui_log_, "desktop close requested");
  // Calls to outside services and unpacks in flight give up, so the gateway's release below
  // need not wait for them.
  stop_.request();
  if (web_view_) {
    web_view_.reset();
    append_ui_log(ui_log_, "webview dropped");
  }
  if (window_) {
    window_.reset();
    append_ui_log(ui_log_, "window dropped");
  }
  // A gateway worker blocked in a folder dialog would hold up the gateway's shutdown.
  loop_.cancel_folder_dialogs();
  if (gateway_) {
    gateway_.reset();
    append_ui_log(ui_log_, "gateway dropped");
  }
  loop_.exit(0);
}

// Tests the web view again because the close sequence may have run between a clipboard request and
// its answer.
void WindowEventHandler::evaluate(const std::optional<std::string>& script) {
  if (web_view_ && script) web_view_->evaluate_script(*script);
}

void WindowEventHandler::check_clipboard(const std::string& session_id) {
  if (!web_view_) return;
  // The weak pointer expires with the handler, and the session id is copied because the event may
  // be gone by then. Locking keeps only the stored pointer alive, not the handler, so the callback
  // must run on the handler's thread.
  loop_.read_clipboard([self = std::weak_ptr(self_), session_id](platform::ClipboardContent content) {
    auto alive = self.lock();
    if (!alive) return;
    (*alive)->evaluate(paste_availability_script(session_id, clipboard_has_content(content)));
  });
}

void WindowEventHandler::paste_clipboard(const std::string& session_id) {
  if (!web_view_) return;
  loop_.read_clipboard([self = std::weak_ptr(self_), session_id](platform::ClipboardContent content) {
    auto alive = self.lock();
    if (!alive) return;
    // A failed read is also reported to the page, as a script carrying the error's message.
    auto paste = read_clipboard_for_paste(session_id, content);
    if (paste) {
      (*alive)->evaluate(native_paste_script(*paste));
    } else {
      (*alive)->evaluate(clipboard_failure_script(paste.error().message()));
    }
  });
}

}  // namespace brovanthe
