#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>

#include "base/result.h"
#include "protocol/terminal_views.h"
#include "protocol/ws_client_message.h"
#include "protocol/ws_server_message.h"
#include "terminal_core/sessions/shared_workspace.h"
#include "terminal_core/views/session_reply_cache.h"

namespace brovanthe {

// One reply: a message, or a snapshot already written in the caller's form
// (ClientRules::snapshot_form), the same bytes for every asker of that window.
using ClientReply = std::variant<WsServerMessage, ReplyBytes>;

// Gets a message's one reply; must not throw.
using ClientReplySink = std::function<void(ClientReply)>;

// A client's watches of session views, kept by the client's connection,
// which pushes each watched view when it changes. Called on the thread that
// handles the client's messages.
class ViewWatches {
 public:
  virtual ~ViewWatches() = default;
  // Replaces any watch of the session; false for an unknown session.
  virtual bool watch(const SessionId& id, const ReplyWindow& window) = 0;
  virtual void unwatch(const SessionId& id) = 0;
  // The client typed into the session: what it shows next is pushed first.
  virtual void typed(const SessionId& id) = 0;
};

// Where clients of one kind are answered unlike the others: the local pages
// over /ws, the phones through the relay.
struct ClientRules {
  // Set: snapshots are the bytes this form writes of the window exactly as
  // asked. None: a plain-text `terminal` message of the last kDefaultLines
  // lines unless others are asked for, at most kMaxLines.
  ReplyWriter snapshot_form = nullptr;
  // A resize is answered with a plain-text `terminal` message of the last
  // kDefaultLines lines when one can be made, not with "terminal resized".
  bool resize_shows_tail = false;
  // Told of each session a client created; called outside every lock.
  std::function<void(const SessionInfo&)> session_created;
  // Where `watch` and `unwatch` go; none: they are refused.
  ViewWatches* watches = nullptr;
  // The program's data folder: uploads that a session's folder cannot hold go there.
  std::optional<std::filesystem::path> data_folder;
};

// Runs the clients' messages against the one workspace; every client of the
// process goes through here. Calls `session_created` outside every lock.
class ClientMessageHandler {
 public:
  static constexpr std::uint64_t kDefaultLines = 80;
  static constexpr std::uint64_t kMaxLines = 5000;

  ClientMessageHandler(SharedWorkspace& workspace, ClientRules rules);

  // Gives the message's one reply to `reply`, exactly once; a failed
  // operation answers `error` with its outermost message. Every reply but
  // input's is given on the calling thread before this returns, which may
  // block meanwhile (session start and close, renders, image writes). Input
  // waits behind the session's earlier input on the session's input queue;
  // its reply comes from the queue's thread once the write has ended (at
  // once for an unknown session), so no program holds the calling thread.
  void handle(WsClientMessage message, ClientReplySink reply) const;

 private:
  SharedWorkspace& workspace_;
  ClientRules rules_;
};

// The reply to an `input` message once its write has ended.
WsServerMessage input_reply(const Result<void>& written);

}  // namespace brovanthe
