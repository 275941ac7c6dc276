/*
 * Builds the JavaScript that the host runs in the page, as plain strings with no state kept
 * between calls. Values from outside are written as JSON string literals, so quotes in them cannot
 * end the literal early. Most scripts then pass through one helper that adds the guard around the
 * page hook.
 */
#include "app/window_host/desktop_scripts.h"

#include "app/window_host/clipboard_paste.h"
#include "base/utf8_text.h"
#include "json/compact_json_writer.h"
#include "pages/ui_locale.h"
#include "pages/ui_text_catalog.h"

namespace brovanthe {
namespace {

// With hook f and argument 1 this gives window.f && window.f(1); and both parts go in verbatim, so
// the argument must already be a valid JavaScript expression.
std::string hook_call(std::string_view hook, std::string_view argument) {
  std::string script = "window.";
  script.append(hook).append(" && window.").append(hook).append("(").append(argument).append(");");
  return script;
}

}  // namespace

std::string window_state_script(bool maximized) {
  return hook_call("__desktopSetWindowState", maximized ? "{maximized:true}" : "{maximized:false}");
}

std::optional<std::string> paste_availability_script(std::string_view session_id, bool available) {
  if (!is_valid_utf8(session_id)) return std::nullopt;
  std::string json = "{\"session_id\":";
  append_json_string(json, session_id);
  json.append(",\"available\":").append(available ? "true" : "false").append("}");
  return hook_call("__desktopSetPasteAvailability", json);
}

std::optional<std::string> native_paste_script(const NativePaste& paste) {
  if (!is_valid_utf8(paste.session_id) || !is_valid_utf8(paste.text)) return std::nullopt;
  std::string json = "{\"session_id\":";
  append_json_string(json, paste.session_id);
  json.append(",\"text\":");
  append_json_string(json, paste.text);
  json.append(",\"jpg_base64\":");
  // Base64 is plain ASCII, so the image needs no UTF-8 check; without one the field is null, not
  // left out.
  if (paste.jpg_base64) {
    append_json_string(json, *paste.jpg_base64);
  } else {
    json.append("null");
  }
  json.append("}");
  return hook_call("__desktopPasteFromNative", json);
}

std::string clipboard_failure_script(std::string_view message) {
  std::string quoted;
  if (is_valid_utf8(message)) {
    append_json_string(quoted, message);
  } else {
    // The fallback carries its own quotes, so quoting it again would print them.
    quoted = clipboard_warning_fallback();
  }
  return "console.warn(" + quoted + ");";
}

std::string locale_script(std::string_view tag) {
  // Resolved once, so the reported locale and the texts agree.
  const std::string locale = pages::resolve_ui_locale(tag);
  std::string json = "{\"locale\":";
  append_json_string(json, locale);
  json.append(",\"text\":").append(pages::ui_text_catalog_json(pages::ui_text_catalog(locale))).append("}");
  return hook_call("__velmoraApplyLocale", json);
}

}  // namespace brovanthe
