/*
 * Turns each client message into calls on the shared workspace and its session registry, and hands
 * the outcome to the reply sink. handle builds a MessageRunner for the one message and visits it,
 * so the operator matching the message's type does the work. Creating, focusing and closing answer
 * with the whole workspace view, other messages with a narrower reply, and failures with an
 * `error` message. The rules given at construction choose the form of snapshots and resize replies
 * and whether watches are accepted.
 */
#include "terminal_core/sessions/client_message_handler.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/utf8_text.h"
#include "uploads/upload_store.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;
using Server = WsServerMessage;

Server error_reply(const Error& error) { return {Server::Error{error.message()}}; }

Server unknown_session(const SessionId& id) { return {Server::Error{"unknown session " + id.to_string()}}; }

// One operator per client message; each gives the message's one reply, all
// but input's before it returns.
class MessageRunner {
 public:
  MessageRunner(SharedWorkspace& workspace, const ClientRules& rules, ClientReplySink& reply)
      : workspace_(workspace), rules_(rules), reply_(reply) {}

  void operator()(Client::ListSessions&) { give({Server::Sessions{workspace_.registry().list_sessions()}}); }

  void operator()(Client::Workspace&) { give(workspace_message()); }

  void operator()(Client::CreateSession& message) {
    CreateSessionOptions options;
    options.title = std::move(message.title);
    options.target = message.target;
    // A cwd of nothing but white space counts as none and leaves the option unset; " /tmp "
    // becomes "/tmp".
    if (message.cwd) {
      const auto trimmed = trim_white_space(*message.cwd);
      if (!trimmed.empty()) options.cwd = std::filesystem::path(std::string(trimmed));
    }
    auto created = workspace_.create_and_show(options);
    if (!created) return give(error_reply(created.error()));
    // Runs before the reply, so the hook has finished by the time the client hears of its session.
    // An empty std::function would throw if called, hence the test.
    if (rules_.session_created) rules_.session_created(*created);
    give(workspace_message());
  }

  void operator()(Client::Focus& message) {
    // There is no error branch: the client learns the outcome from the view read after this call.
    workspace_.focus(message.session_id);
    give(workspace_message());
  }

  void operator()(Client::CloseSession& message) {
    if (auto closed = workspace_.close(message.session_id); !closed) return give(error_reply(closed.error()));
    give(workspace_message());
  }

  void operator()(Client::Rename& message) {
    auto renamed = workspace_.registry().rename_session(message.session_id, message.title);
    if (!renamed) return give(error_reply(renamed.error()));
    give({Server::Session{std::move(*renamed)}});
  }

  // Any 64-bit size is passed on: the registry clamps it to what a terminal can hold.
  void operator()(Client::Resize& message) {
    auto resized = workspace_.registry().resize_session(message.session_id, message.columns, message.rows);
    if (!resized) return give(error_reply(resized.error()));
    if (rules_.resize_shows_tail) {
      const auto tail = workspace_.registry().shared_snapshot(
          message.session_id, ReplyWindow{std::nullopt, ClientMessageHandler::kDefaultLines});
      // The resize has already succeeded, so a snapshot that cannot be had falls through to the
      // plain acknowledgement instead of becoming an error.
      if (tail) return give({Server::Terminal{plain_text_copy(*tail)}});
    }
    give({Server::Ack{"terminal resized"}});
  }

  // The reply travels from the queue's thread: it holds nothing of this runner.
  void operator()(Client::Input& message) {
    // Told before the bytes are queued, so the echo cannot arrive before the watches know which
    // session goes first.
    if (rules_.watches) rules_.watches->typed(message.session_id);
    workspace_.registry().submit_input(
        message.session_id, std::move(message.data), message.paste ? InputKind::pasted : InputKind::typed,
        [reply = std::move(reply_)](Result<void> written) { reply(input_reply(written)); });
  }

  void operator()(Client::UploadImage& message) {
    // The session's cwd is where the image should go, and an unknown session ends the upload
    // before anything is stored.
    const auto session = workspace_.registry().session_info(message.session_id);
    if (!session) return give(unknown_session(message.session_id));
    auto stored = store_uploaded_image(std::filesystem::path(session->cwd), rules_.data_folder,
                                       message.file_name, message.jpg_base64);
    if (!stored) return give(error_reply(stored.error()));
    give({Server::ImageStored{message.session_id, stored->string()}});
  }

  // Renders are shared with every other asker of the same window, whatever its form.
  void operator()(Client::Snapshot& message) {
    if (rules_.snapshot_form) {
      // The fields pick the rendering; no default and no cap are added here.
      auto written = workspace_.registry().snapshot_reply(
          message.session_id, ReplyWindow{message.start_line, message.line_count}, rules_.snapshot_form);
      if (!written) return give(unknown_session(message.session_id));
      // Written bytes are the other alternative of ClientReply, which give cannot carry, so they
      // go to the sink directly.
      return reply_(std::move(*written));
    }
    // No count gives 80 lines, 200 stays 200 and 9000 becomes 5000; a count of 0 is passed on as
    // 0.
    const auto limit = message.line_count ? std::min(*message.line_count, ClientMessageHandler::kMaxLines)
                                          : ClientMessageHandler::kDefaultLines;
    const auto rendered =
        workspace_.registry().shared_snapshot(message.session_id, ReplyWindow{message.start_line, limit});
    if (!rendered) return give(unknown_session(message.session_id));
    // Other askers share the rendering, so the message gets a copy of its own.
    give({Server::Terminal{plain_text_copy(*rendered)}});
  }

  void operator()(Client::Ping&) { give({Server::Ack{"pong"}}); }

  void operator()(Client::Watch& message) {
    if (!rules_.watches) return give({Server::Error{"this connection pushes no views"}});
    // The window goes on as asked, with no default or cap added here. The reply only confirms the
    // watch; the views are pushed separately.
    if (!rules_.watches->watch(message.session_id, ReplyWindow{message.start_line, message.line_count})) {
      return give(unknown_session(message.session_id));
    }
    give({Server::Ack{"watching"}});
  }

  void operator()(Client::Unwatch& message) {
    if (!rules_.watches) return give({Server::Error{"this connection pushes no views"}});
    // unwatch reports nothing back, so a session that was not being watched is acknowledged too.
    rules_.watches->unwatch(message.session_id);
    give({Server::Ack{"not watching"}});
  }

 private:
  // Failure branches leave with `return give(...)`, because falling through would send a second
  // reply.
  void give(Server message) { reply_(std::move(message)); }
  // Reads the view at the moment of the call, so it must come after the change it is meant to
  // show.
  Server workspace_message() const { return {Server::Workspace{workspace_.view()}}; }

  SharedWorkspace& workspace_;
  const ClientRules& rules_;
  // Refers to handle's own parameter. Input moves the sink out, after which nothing may be given
  // through this runner.
  ClientReplySink& reply_;
};

}  // namespace

ClientMessageHandler::ClientMessageHandler(SharedWorkspace& workspace, ClientRules rules)
    : workspace_(workspace), rules_(std::move(rules)) {}

void ClientMessageHandler::handle(WsClientMessage message, ClientReplySink reply) const {
  // The message is visited as an lvalue that handle owns, so operators can move strings out of it
  // without touching the caller's data.
  std::visit(MessageRunner(workspace_, rules_, reply), message.value);
}

WsServerMessage input_reply(const Result<void>& written) {
  if (!written) return error_reply(written.error());
  return {Server::Ack{"input sent"}};
}

}  // namespace brovanthe
