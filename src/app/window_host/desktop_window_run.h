#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/backend/folder_dialog.h"
#include "base/result.h"
#include "platform/program_stop.h"
#include "remote_gateway/gateway_handle.h"

namespace brovanthe {

struct DesktopWindowStart {
  std::string title;
  std::string page_html;
  std::string gateway_origin;
  // Where the window traces its life (see ui_log.h).
  std::filesystem::path ui_log;
};

// On the main thread, after open_desktop_display() succeeded: creates the window
// (maximised; logs "native window created"), the web view (logs "webview
// created"), pushes the window state once, and runs the event loop until the
// close sequence, which requests `stop`, releases `gateway` ("gateway dropped")
// and ends the loop. A request of `stop` from elsewhere (SIGINT, SIGTERM), made
// before the loop runs too, runs the close sequence. Returns 0 after a close; a
// fatal creation failure returns the error ("failed to build server window icon: {}",
// "failed to create desktop window" with its cause, or the web view layer's
// message) and leaves `gateway` to the caller; folder dialogs asked for meanwhile
// are answered as dismissed, so releasing it waits on none.
Result<int> run_desktop_window(const DesktopWindowStart& start, std::optional<GatewayHandle>& gateway,
                               platform::ProgramStop& stop);

// Opens the display once; false when there is none.
bool open_desktop_display();

// A folder dialog that runs on the window's main loop (valid after open_desktop_display()).
std::shared_ptr<FolderDialog> make_desktop_folder_dialog();

}  // namespace brovanthe
