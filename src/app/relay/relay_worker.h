#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "app/relay/relay_messages.h"
#include "platform/stop_flag.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe {

struct RelayWorkerTiming {
  // Bounds a whole WebSocket open: resolve, TCP, TLS and handshake.
  std::chrono::milliseconds connect_limit = std::chrono::seconds(30);
  // After a dropped connection the worker opens it again by itself, waiting this long first and twice
  // as long after each failed attempt or connection dropped within `steady_connection`, up to
  // `longest_retry`. Only a connection that stayed open `steady_connection` starts the waits over.
  std::chrono::milliseconds first_retry = std::chrono::seconds(2);
  std::chrono::milliseconds longest_retry = std::chrono::minutes(2);
  std::chrono::milliseconds steady_connection = std::chrono::seconds(30);
  // The relay never says that a phone has gone: one not heard from for this long is pushed nothing
  // until it speaks again. A shown phone page asks for its workspace every 3 s.
  std::chrono::milliseconds phone_silence = std::chrono::seconds(10);
};

// What the relay thread owns.
struct RelayWorkerInputs {
  RelayEventSender events;
  std::string base_url;
  SharedWorkspaceHandle workspace;
  RelayCommandReceiver commands;
  RelayWorkerTiming timing;
  // Where shell-relay.log goes (see relay_files.h).
  std::optional<std::filesystem::path> data_folder;
  // Ends the relay API's calls under way once raised; none: only their limits end them.
  const platform::StopFlag* stop = nullptr;
};

// The relay thread's body: carries out the backend's commands one at a time, keeps the relay
// WebSocket open and answers the phones' requests that arrive through it, each phone's in the order
// sent (RelayPhoneRequests), reporting to the backend by events. A phone's requests, replies and
// watches belong to the login: a reply made while no connection is open goes on the next one. A refused
// business token is reported as RelayEvent::LoginLost and, like a Logout command, closes the connection and
// forgets it: nothing opens again until the next Connect. Ends when the command channel closes, or at once
// when the API client cannot be built. Nothing escapes it: an unexpected failure becomes a RelayEvent::Error
// and the worker goes on.
void relay_thread_main(RelayWorkerInputs inputs);

}  // namespace brovanthe
