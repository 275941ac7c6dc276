/*
 * Builds the desktop window and runs its event loop on the calling thread. The window, web view
 * and stop callbacks do not call the handler directly: they go through one shared poster, and the
 * handler acts on each event when the loop reaches it. The order matters: the web view is created
 * in an existing window, the handler then takes over both, and the poster is attached before the
 * loop runs.
 */
#include "app/window_host/desktop_window_run.h"

#include "app/ui_log/ui_log.h"
#include "app/window_host/branding/app_icon.h"
#include "app/window_host/gtk_desktop_ops.h"
#include "app/window_host/ipc_message.h"
#include "app/window_host/window_event_handler.h"
#include "platform/desktop/desktop_display.h"
#include "platform/desktop/folder_chooser.h"
#include "platform/desktop/main_loop.h"
#include "platform/desktop/native_window.h"
#include "platform/desktop/web_view.h"

namespace brovanthe {
namespace {

constexpr platform::RgbColour kBackground{6, 16, 24};
// The window is maximised right after creation, so this size shows only once the user restores it.
constexpr int kRestoredWidth = 1560;
constexpr int kRestoredHeight = 920;
constexpr int kMinimumWidth = 980;
constexpr int kMinimumHeight = 640;
// On the icon's 64-unit design grid, 128 pixels make each unit exactly 2 pixels; the image takes
// 128 * 128 * 4 = 65536 bytes.
constexpr std::uint32_t kIconSide = 128;

// Hands events to the handler on the main loop; once the handler is gone they are dropped.
class LoopEventPoster final : public DesktopEventPoster {
 public:
  void attach(WindowEventHandler& handler) { *target_ = &handler; }
  void post(DesktopUserEvent event) override { post_event(std::move(event)); }
  void post_event(WindowEvent event) {
    // The handler is looked up when the event runs, not when it is posted, so an event queued
    // before attach still arrives if the loop reaches it afterwards.
    platform::post_to_main_loop([target = std::weak_ptr(target_), event = std::move(event)] {
      auto handler = target.lock();
      if (handler && *handler) (*handler)->handle_window_event(event);
    });
  }

 private:
  // Queued events hold this slot only weakly, so they do not prolong its life; it is null until
  // attach.
  std::shared_ptr<WindowEventHandler*> target_ = std::make_shared<WindowEventHandler*>(nullptr);
};

}  // namespace

Result<int> run_desktop_window(const DesktopWindowStart& start, std::optional<GatewayHandle>& gateway,
                               platform::ProgramStop& stop) {
  // Without a window no loop will show a folder dialog: a gateway worker already waiting for one
  // is answered, or the caller's release of the gateway would wait on it for ever.
  const auto fail = [](Error error) -> Result<int> {
    platform::cancel_folder_choosers();
    return error;
  };
  // Declared first, so it is destroyed after the window, the web view and the handler.
  platform::MainLoop loop;
  auto icon = draw_app_icon(false, kIconSide);
  if (!icon) return fail(Error("failed to build server window icon: " + icon.error().message()));
  auto window = platform::NativeWindow::create({
      .title = start.title,
      .width = kRestoredWidth,
      .height = kRestoredHeight,
      .min_width = kMinimumWidth,
      .min_height = kMinimumHeight,
      .background = kBackground,
      .icon_rgba = std::move(icon->rgba),
      .icon_width = static_cast<int>(icon->width),
      .icon_height = static_cast<int>(icon->height),
  });
  if (!window) return fail(std::move(window).error());
  (*window)->set_maximized(true);
  append_ui_log(start.ui_log, "native window created");

  auto poster = std::make_shared<LoopEventPoster>();
  auto web_view = platform::WebView::create(
      **window, {
                    .html = start.page_html,
                    .base_uri = start.gateway_origin,
                    .background = kBackground,
                    .on_message = [poster](std::string message) { handle_ipc_message(*poster, message); },
                    .on_load_finished = [poster] { on_page_load(*poster, PageLoadKind::Finished, ""); },
                });
  if (!web_view) return fail(std::move(web_view).error());

  (*window)->on_close_request([poster] { poster->post_event(CloseRequested{}); });
  // The handler takes ownership of the web view and the window, leaving the local pointers moved
  // from; anything set on the window directly, such as the close callback, must come before this.
  GtkLoopOps loop_ops(loop);
  WindowEventHandler handler(std::make_unique<GtkWebViewOps>(std::move(*web_view)),
                             std::make_unique<GtkWindowOps>(std::move(*window)), gateway, loop_ops, stop,
                             start.ui_log);
  poster->attach(handler);
  append_ui_log(start.ui_log, "webview created");
  // A stop requested while the program started is handled as soon as the loop runs.
  stop.on_request([poster] { poster->post_event(CloseRequested{}); });
  const int code = loop.run();
  // The stop object belongs to the caller and outlives this call, so its callback, which holds the
  // poster, is replaced by an empty one.
  stop.on_request({});
  return code;
}

bool open_desktop_display() { return platform::open_desktop_display(); }

std::shared_ptr<FolderDialog> make_desktop_folder_dialog() { return std::make_shared<DesktopFolderDialog>(); }

}  // namespace brovanthe
