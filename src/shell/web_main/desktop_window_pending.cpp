#include "shell/web_main/desktop_window_run.h"

namespace brovanthe {

// Until the window layer is in: no display, so the program serves without a window.
Result<int> run_desktop_window(const DesktopWindowStart&, std::optional<GatewayHandle>&) {
  return Error("failed to create desktop window", Error("no window layer in this build"));
}

bool open_desktop_display() { return false; }

std::shared_ptr<FolderDialog> make_desktop_folder_dialog() {
  return std::make_shared<NoDisplayFolderDialog>();
}

}  // namespace brovanthe
