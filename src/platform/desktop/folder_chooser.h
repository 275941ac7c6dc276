#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace brovanthe::platform {

// Shows the window layer's folder chooser (no title, no filters, no owner
// window) on the main loop, starting in `start`, and blocks the calling thread
// until it is answered: the chosen folder, or none when it was dismissed or
// cancelled. Call from any thread but the main loop's, with the display open.
// One dialog at a time: a call while one is open fails at once.
Result<std::optional<std::filesystem::path>> choose_folder_on_main_loop(
    const std::optional<std::filesystem::path>& start);

// Dismisses every chooser shown or waiting to be shown, and fails later ones with
// "folder dialog unavailable: window closed", so no caller waits on a loop that
// has ended. Main thread.
void cancel_folder_choosers();

}  // namespace brovanthe::platform
