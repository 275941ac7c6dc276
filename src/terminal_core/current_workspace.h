#pragma once

#include "shared/protocol/terminal_views.h"
#include "terminal_core/shared_workspace.h"
#include "terminal_core/terminal_registry.h"

namespace brovanthe {

// The workspace as clients are shown it; drops from the order the ids of
// sessions that left the registry. The sessions are listed inside the
// workspace lock, so a session that another thread creates and adds meanwhile
// is never dropped as gone.
WorkspaceSnapshot current_workspace(const TerminalRegistry& registry, SharedWorkspace& workspace);

}  // namespace brovanthe
