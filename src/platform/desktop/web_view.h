#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/desktop/native_window.h"

namespace brovanthe::platform {

struct WebViewSettings {
  // The page itself, and the address it counts as coming from (its origin for requests).
  std::string html;
  std::string base_uri;
  RgbColour background;
  // A text from the page's window.ipc.postMessage, while the page shown is this one.
  std::function<void(std::string)> on_message;
  // The page has finished loading.
  std::function<void()> on_load_finished;
};

// A web view filling the window, showing one page for its whole life: navigation
// away is refused, and http/https links and new windows open in the system
// browser. WebKit's own context menu is off. Main thread only; release it before
// its window.
class WebView {
 public:
  static Result<std::unique_ptr<WebView>> create(NativeWindow& window, WebViewSettings settings);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Fire and forget: the result and any error are ignored.
  void evaluate_script(const std::string& script);

 private:
  struct State;
  explicit WebView(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace brovanthe::platform
