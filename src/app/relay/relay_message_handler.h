#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "protocol/ws_client_message.h"
#include "protocol/ws_server_message.h"
#include "terminal_core/sessions/client_message_handler.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe {

// Gets a phone request's one reply; must not throw.
using RelayReplySink = std::function<void(WsServerMessage)>;

// Gives the one reply to one phone request that came through the relay to `reply`, as the shared
// ClientMessageHandler does (which says on which thread, and when the calling thread may block;
// never on a program: input waits on the session's input queue). Never fails: a failed operation
// answers `error` with its outermost message. Unlike the local WebSocket: snapshots are plain text,
// default to the last 80 lines and hold at most 5000, a resize is answered with the last 80 lines,
// and created sessions are not reported to the desktop backend. Uploads that a session's folder
// cannot hold go to `data_folder`; the phone's watches go to `watches`.
void handle_relay_client_message(SharedWorkspace& workspace,
                                 const std::optional<std::filesystem::path>& data_folder,
                                 ViewWatches& watches, WsClientMessage message, RelayReplySink reply);

}  // namespace brovanthe
