#pragma once

#include <optional>
#include <string_view>

#include "app/window_host/desktop_user_event.h"

namespace brovanthe {

// The event a page message names, or nothing for a message that is not one of
// the window messages (malformed ones included).
std::optional<DesktopUserEvent> parse_ipc_message(std::string_view message);

// A message from the page's window.ipc.postMessage: parsed and posted.
void handle_ipc_message(DesktopEventPoster& poster, std::string_view message);

enum class PageLoadKind { Started, Finished };

// Posts PageLoaded once the page has finished loading.
void on_page_load(DesktopEventPoster& poster, PageLoadKind kind, std::string_view address);

}  // namespace brovanthe
