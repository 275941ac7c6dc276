#pragma once

#include "shared/protocol/terminal_views.h"
#include "shared/protocol/ws_client_message.h"
#include "shared/protocol/ws_server_message.h"
#include "terminal_core/shared_workspace.h"
#include "terminal_core/terminal_registry.h"

namespace brovanthe {

// The one reply to one phone request that came through the relay. Runs on the calling thread and
// blocks for it (session starts, pty writes, renders, image writes); never fails: a failed operation
// answers `error` with its outermost message. Unlike the local WebSocket: snapshots are plain text,
// default to the last 80 lines and hold at most 5000, a resize is answered with the last 80 lines,
// and created sessions are not reported to the desktop backend.
WsServerMessage handle_relay_client_message(TerminalRegistry& registry, SharedWorkspace& workspace,
                                            WsClientMessage message);

// A copy of the snapshot without its cell lines, folded into `plain_text` when that is empty.
TerminalSnapshot plain_text_snapshot(const TerminalSnapshot& snapshot);

}  // namespace brovanthe
