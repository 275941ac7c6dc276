#pragma once

#include <vector>

#include "shared/protocol/desktop_state.h"
#include "shared/protocol/terminal_views.h"
#include "shell/web_backend/path_history.h"

namespace brovanthe {

// The status line of each window in the view, in window order: active while its program runs,
// disconnected after, and the history entry of its folder opened for its target (else the folder's
// key, which an entry for it will bear).
std::vector<DesktopWindowState> desktop_window_states(const WorkspaceSnapshot& view,
                                                      const PathHistory& history);

}  // namespace brovanthe
