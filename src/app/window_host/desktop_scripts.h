#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovanthe {

struct NativePaste;

// The scripts the window host evaluates in the desktop page. Each calls a page
// hook behind a guard, so it is harmless before the page defines the hook.
std::string window_state_script(bool maximized);
// None when a text cannot be written as JSON (it is not UTF-8).
std::optional<std::string> paste_availability_script(std::string_view session_id, bool available);
std::optional<std::string> native_paste_script(const NativePaste& paste);
// The warning names the failure; a message that cannot be written as JSON gives
// way to clipboard_warning_fallback().
std::string clipboard_failure_script(std::string_view message);
// The texts of the locale the tag resolves to.
std::string locale_script(std::string_view tag);

}  // namespace brovanthe
