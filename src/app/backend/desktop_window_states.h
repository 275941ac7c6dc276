#pragma once

#include <vector>

#include "app/history/path_history.h"
#include "protocol/desktop_state.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// The status line of each window in the view, in window order: active while its program runs,
// disconnected after, and the history entry of its folder opened for its target (else the folder's
// key, which an entry for it will bear).
std::vector<DesktopWindowState> desktop_window_states(const WorkspaceSnapshot& view,
                                                      const PathHistory& history);

}  // namespace brovanthe
