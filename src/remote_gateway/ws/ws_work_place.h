#pragma once

#include "protocol/ws_client_message.h"

namespace brovanthe {

// Where a message's work runs. Cheap ones stay on the I/O thread; those that
// may wait on a program, a disk or the desktop backend go to the blocking
// pool; input goes to the session's own input queue, so a program that reads
// nothing holds no thread of the gateway.
enum class WsWorkPlace { io_thread, blocking_pool, input_queue };
WsWorkPlace work_place_of(const WsClientMessage& message);

}  // namespace brovanthe
