/*
 * Adapts the platform's window, web view and main loop to the abstract operations through which
 * window events are carried out. Each adapter forwards its calls unchanged and keeps no state
 * besides the object it wraps. The window and web view adapters own that object, so releasing the
 * adapter destroys it too, while the loop adapter only borrows its loop.
 */
#pragma once

#include <memory>

#include "app/backend/folder_dialog.h"
#include "app/window_host/desktop_window_ops.h"
#include "platform/desktop/main_loop.h"
#include "platform/desktop/native_window.h"
#include "platform/desktop/web_view.h"

namespace brovanthe {

// The window events' operations on the real window, web view and main loop.
class GtkWindowOps final : public DesktopWindowOps {
 public:
  explicit GtkWindowOps(std::unique_ptr<platform::NativeWindow> window) : window_(std::move(window)) {}
  bool is_maximized() const override { return window_->is_maximized(); }
  void set_maximized(bool maximized) override { window_->set_maximized(maximized); }
  void minimize() override { window_->minimize(); }
  void begin_drag(int hit_test_code) override { window_->begin_drag(hit_test_code); }
  void set_cursor(platform::WindowCursor cursor) override { window_->set_cursor(cursor); }
  // The braces fill PhysicalSize in its declared order, width before height.
  PhysicalSize client_size() const override { return {window_->client_width(), window_->client_height()}; }
  double scale_factor() const override { return window_->scale_factor(); }
  void focus() override { window_->focus(); }

 private:
  std::unique_ptr<platform::NativeWindow> window_;
};

class GtkWebViewOps final : public DesktopWebViewOps {
 public:
  explicit GtkWebViewOps(std::unique_ptr<platform::WebView> view) : view_(std::move(view)) {}
  void evaluate_script(const std::string& script) override { view_->evaluate_script(script); }

 private:
  std::unique_ptr<platform::WebView> view_;
};

class GtkLoopOps final : public DesktopLoopOps {
 public:
  explicit GtkLoopOps(platform::MainLoop& loop) : loop_(loop) {}
  void exit(int code) override { loop_.quit(code); }
  void read_clipboard(std::function<void(platform::ClipboardContent)> done) override;
  void cancel_folder_dialogs() override;

 private:
  // Borrowed, not owned: the loop must outlive this object.
  platform::MainLoop& loop_;
};

// The folder dialog on the window's main loop, for the gateway's worker threads.
class DesktopFolderDialog final : public FolderDialog {
 public:
  // The answer has two layers: an error, or an optional path that may be empty without being an
  // error.
  Result<std::optional<std::filesystem::path>> choose_folder(
      const std::optional<std::filesystem::path>& start) override;
};

}  // namespace brovanthe
