#include "remote_gateway/ws_message_handlers.h"

#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/utf8_text.h"
#include "remote_gateway/message_deflate.h"
#include "remote_gateway/terminal_reply_text.h"
#include "shared/uploads/upload_store.h"
#include "terminal_core/current_workspace.h"
#include "terminal_core/session_views.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;
using Server = WsServerMessage;

Server error_reply(std::string message) { return {Server::Error{std::move(message)}}; }

Server error_reply(const Error& error) { return error_reply(error.message()); }

Server unknown_session(const SessionId& id) { return error_reply("unknown session " + id.to_string()); }

// Smaller texts go uncompressed: they would hardly shrink.
constexpr std::size_t kSmallestCompressedReply = 1024;

// The longest tail answered on the I/O thread: the control page polls 160 lines.
constexpr std::uint64_t kLargestTailOnIoThread = 200;

// One operator per client message; each gives the message's one reply.
class MessageRunner {
 public:
  MessageRunner(GatewayState& state, WsPeerCompression peer) : state_(state), peer_(peer) {}

  Server operator()(const Client::ListSessions&) {
    return {Server::Sessions{state_.registry.list_sessions()}};
  }

  Server operator()(const Client::Workspace&) { return workspace_message(state_); }

  Server operator()(const Client::CreateSession& message) {
    CreateSessionOptions options;
    options.title = message.title;
    options.target = message.target;
    if (message.cwd) {
      const auto trimmed = trim_white_space(*message.cwd);
      if (!trimmed.empty()) options.cwd = std::filesystem::path(std::string(trimmed));
    }
    auto created = state_.registry.create_session(options);
    if (!created) return error_reply(created.error());
    {
      std::unique_lock lock(state_.workspace->lock);
      state_.workspace->order.add_and_activate(*created);
    }
    if (state_.desktop) state_.desktop->session_created(*created);
    return workspace_message(state_);
  }

  Server operator()(const Client::Focus& message) {
    {
      std::unique_lock lock(state_.workspace->lock);
      state_.workspace->order.activate(message.session_id);
    }
    state_.registry.set_active_session(message.session_id);
    return workspace_message(state_);
  }

  Server operator()(const Client::CloseSession& message) {
    if (auto closed = state_.registry.close_session(message.session_id); !closed) {
      return error_reply(closed.error());
    }
    {
      std::unique_lock lock(state_.workspace->lock);
      state_.workspace->order.remove(message.session_id);
    }
    return workspace_message(state_);
  }

  Server operator()(const Client::Rename& message) {
    auto renamed = state_.registry.rename_session(message.session_id, message.title);
    if (!renamed) return error_reply(renamed.error());
    return {Server::Session{std::move(*renamed)}};
  }

  // Any 64-bit size is passed on: the registry clamps it to what a terminal can hold.
  Server operator()(const Client::Resize& message) {
    auto resized = state_.registry.resize_session(message.session_id, message.columns, message.rows);
    if (!resized) return error_reply(resized.error());
    return {Server::Ack{"terminal resized"}};
  }

  Server operator()(const Client::Input& message) {
    return input_reply(state_.registry.write_input(message.session_id, message.data));
  }

  Server operator()(const Client::UploadImage& message) {
    const auto session = state_.registry.session_info(message.session_id);
    if (!session) return unknown_session(message.session_id);
    auto stored =
        store_uploaded_image(std::filesystem::path(session->cwd), message.file_name, message.jpg_base64);
    if (!stored) return error_reply(stored.error());
    return {Server::ImageStored{message.session_id, stored->string()}};
  }

  // The fields pick the rendering; no default and no cap are added here.
  // Compressed however small: the cached form serves every such peer.
  WsReply operator()(const Client::Snapshot& message) {
    const ReplyWindow window{message.start_line, message.line_count};
    const bool deflated = peer_ == WsPeerCompression::deflate;
    auto reply = state_.registry.snapshot_reply(
        message.session_id, window, deflated ? &deflated_terminal_message_text : &terminal_message_text);
    if (!reply) return as_reply(unknown_session(message.session_id));
    return {std::move(*reply), deflated};
  }

  WsReply as_reply(const Server& message) const { return reply_for(peer_, reply_text(message)); }
  static WsReply as_reply(WsReply reply) { return reply; }

  Server operator()(const Client::Ping&) { return {Server::Ack{"pong"}}; }

 private:
  GatewayState& state_;
  const WsPeerCompression peer_;
};

}  // namespace

WsWorkPlace work_place_of(const WsClientMessage& message) {
  return std::visit(
      [](const auto& body) {
        using Body = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<Body, Client::Input>) {
          return WsWorkPlace::input_queue;
        } else if constexpr (std::is_same_v<Body, Client::CreateSession> ||
                             std::is_same_v<Body, Client::CloseSession> ||
                             std::is_same_v<Body, Client::Resize> || std::is_same_v<Body, Client::UploadImage>) {
          return WsWorkPlace::blocking_pool;
        } else if constexpr (std::is_same_v<Body, Client::ListSessions>) {
          // Each busy session's output text is drawn first: milliseconds.
          return WsWorkPlace::blocking_pool;
        } else if constexpr (std::is_same_v<Body, Client::Snapshot>) {
          // Tails the pages poll are cut from the cached render: a millisecond at most to draw and
          // write anew. Windows and longer tails, the whole cached snapshot included, take several.
          const bool page_tail = SessionViews::is_cached_window(body.start_line, body.line_count) &&
                                 body.line_count && *body.line_count <= kLargestTailOnIoThread;
          return page_tail ? WsWorkPlace::io_thread : WsWorkPlace::blocking_pool;
        } else {
          return WsWorkPlace::io_thread;
        }
      },
      message.value);
}

WsReplyText reply_text(const WsServerMessage& message) {
  std::string text;
  CompactJsonWriter writer(text);
  write_json(writer, message);
  return std::make_shared<const std::string>(std::move(text));
}

WsReply reply_for(WsPeerCompression peer, WsReplyText text) {
  if (peer == WsPeerCompression::none || text->size() < kSmallestCompressedReply)
    return {std::move(text), false};
  return {std::make_shared<const std::string>(deflate_message(*text)), true};
}

WsReply answer_client_message(GatewayState& state, const WsClientMessage& message, WsPeerCompression peer) {
  MessageRunner runner(state, peer);
  return std::visit([&runner](const auto& body) { return runner.as_reply(runner(body)); }, message.value);
}

WsServerMessage input_reply(Result<void> written) {
  if (!written) return error_reply(written.error());
  return {Server::Ack{"input sent"}};
}

WsServerMessage unreadable_message_reply(const JsonError& error) { return error_reply(error.text()); }

WsServerMessage workspace_message(const GatewayState& state) {
  return {Server::Workspace{current_workspace(state.registry, *state.workspace)}};
}

}  // namespace brovanthe
