#pragma once

#include <chrono>

#include "app/relay/relay_link.h"
#include "test_support/eventually.h"

namespace brovanthe::test_support {

// Closes the link's command channel and waits until the worker has ended (its end of the event
// channel is gone), so that no detached relay thread outlives the test.
inline bool stop_relay(RelayHandle& handle) {
  { RelayCommandSender released = std::move(handle.commands); }
  RelayEventReceiver::State state = RelayEventReceiver::State::empty;
  return eventually(
      [&] {
        while (handle.events.try_receive(state)) {
        }
        return state == RelayEventReceiver::State::closed;
      },
      std::chrono::seconds(10));
}

}  // namespace brovanthe::test_support
