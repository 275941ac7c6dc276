/*
 * Puts a WebKit view into the window, loads one HTML text into it and links the page to the host.
 * create() connects the signals before it starts the load, and they carry a plain pointer to
 * State, which decides on navigations, follows the load and passes page messages on. Messages and
 * the load report reach the host only while the first committed document is shown. The destructor
 * cuts the signals before State goes.
 */
#include "platform/desktop/web_view.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/desktop/system_browser.h"

namespace brovanthe::platform {
namespace {

// The script below spells this name out again, so the two must change together.
constexpr const char* kChannel = "brovantheIpc";
constexpr const char* kIpcScript =
    "window.ipc = Object.freeze({postMessage: function (message) {"
    " window.webkit.messageHandlers.brovantheIpc.postMessage(String(message)); }});";

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

}  // namespace

struct WebView::State {
  WebViewSettings settings;
  WebKitUserContentManager* manager = nullptr;
  GtkWidget* view = nullptr;
  // The first navigation is the page's own load; every later one leaves the page.
  bool own_load_pending = true;
  // Set by the first commit and never cleared, so that a later document cannot pass for the host's
  // page.
  bool committed_once = false;
  bool desktop_shown = false;

  // Same-document moves (fragments) keep the page; everything else is refused, and a web
  // link the page follows or opens in a new window goes to the system browser.
  bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // The load that create() starts has no current page to compare with, so it is let through
      // once.
      if (own_load_pending) {
        own_load_pending = false;
        webkit_policy_decision_use(decision);
        return true;
      }
      const char* current = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
      if (current != nullptr && uri.find('#') != std::string::npos &&
          without_fragment(uri) == without_fragment(current)) {
        webkit_policy_decision_use(decision);
        return true;
      }
      const auto kind = webkit_navigation_action_get_navigation_type(action);
      // OTHER covers moves made by the page's script, such as setting its location. Form posts,
      // reloads and history steps are refused without opening anything.
      if (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || kind == WEBKIT_NAVIGATION_TYPE_OTHER) {
        open_in_system_browser(uri);
      }
      webkit_policy_decision_ignore(decision);
      return true;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      open_in_system_browser(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      webkit_policy_decision_ignore(decision);
      return true;
    }
    // False leaves the remaining decision types, such as those on responses, to WebKit's default
    // handling.
    return false;
  }

  void load_changed(WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_COMMITTED) {
      // Cleared here too, in case the load commits without asking decide(); the page's first link
      // would otherwise be taken for its own load.
      own_load_pending = false;
      // True after the first commit, false from the second on, which silences message() and the
      // finished report for a document that replaced the page.
      desktop_shown = !committed_once;
      committed_once = true;
    } else if (event == WEBKIT_LOAD_FINISHED && desktop_shown && settings.on_load_finished) {
      settings.on_load_finished();
    }
  }

  void message(WebKitJavascriptResult* result) {
    if (!desktop_shown || !settings.on_message) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // The injected script turns its argument into a string; page code that posts to the channel
    // directly can send other types, which are dropped.
    if (!jsc_value_is_string(value)) return;
    // JSC allocates this text for the caller, so it is copied and freed before the handler runs.
    char* text = jsc_value_to_string(value);
    std::string message(text);
    g_free(text);
    settings.on_message(std::move(message));
  }
};

Result<std::unique_ptr<WebView>> WebView::create(NativeWindow& window, WebViewSettings settings) {
  auto state = std::make_unique<State>();
  state->settings = std::move(settings);
  state->manager = webkit_user_content_manager_new();
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(state->manager);
  if (view == nullptr) {
    g_object_unref(state->manager);
    return Error("failed to create web view: WebKit made no view");
  }
  // A new widget has a floating reference. Sinking it makes State an owner, so the pointer stays
  // valid until the destructor lets go, whatever the container does.
  state->view = GTK_WIDGET(g_object_ref_sink(view));
  // Moving the unique_ptr into the WebView leaves State at the same address, so the handlers can
  // keep this pointer.
  State* raw = state.get();

  // Connected before the channel is registered, so that no message arrives without a listener.
  g_signal_connect(state->manager, (std::string("script-message-received::") + kChannel).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     static_cast<State*>(data)->message(result);
                   }),
                   raw);
  webkit_user_content_manager_register_script_message_handler(state->manager, kChannel);
  WebKitUserScript* ipc =
      webkit_user_script_new(kIpcScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  // Added before the load, so that window.ipc exists before the page's own scripts run. The
  // manager keeps its own reference, hence the unref.
  webkit_user_content_manager_add_script(state->manager, ipc);
  webkit_user_script_unref(ipc);

  // WebKit's menu would offer Reload, which fetches the page without what the host put in it.
  g_signal_connect(view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) -> gboolean { return true; }),
                   nullptr);
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     return static_cast<State*>(data)->decide(decision, type);
                   }),
                   raw);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     static_cast<State*>(data)->load_changed(event);
                   }),
                   raw);

  const RgbColour& colour = state->settings.background;
  const GdkRGBA background{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
  // GdkRGBA counts from 0 to 1, so 255 becomes 1.0. Set before the view is shown, so that this
  // colour stands until the page paints.
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &background);
  gtk_container_add(GTK_CONTAINER(window.toplevel()), view);
  gtk_widget_show(view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), state->settings.html.c_str(),
                            state->settings.base_uri.c_str());
  return std::unique_ptr<WebView>(new WebView(std::move(state)));
}

WebView::WebView(std::unique_ptr<State> state) : state_(std::move(state)) {}

WebView::~WebView() {
  // Handlers go first: destroying the view can still emit signals, and State is freed once this
  // body ends.
  g_signal_handlers_disconnect_by_data(state_->manager, state_.get());
  g_signal_handlers_disconnect_by_data(state_->view, state_.get());
  // Takes the view out of the window, which drops the container's reference; the unref after it
  // drops the one sunk in create().
  gtk_widget_destroy(state_->view);
  g_object_unref(state_->view);
  g_object_unref(state_->manager);
}

void WebView::evaluate_script(const std::string& script) {
  // With no script world named, the script runs in the page's own and sees its globals.
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(state_->view), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace brovanthe::platform
