#include "remote_gateway/ws_message_handlers.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "remote_gateway/message_deflate.h"
#include "remote_gateway/terminal_reply_text.h"
#include "terminal_core/session_views.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;
using Server = WsServerMessage;

// Smaller texts go uncompressed: they would hardly shrink.
constexpr std::size_t kSmallestCompressedReply = 1024;

// The longest tail answered on the I/O thread: the control page polls 160 lines.
constexpr std::uint64_t kLargestTailOnIoThread = 200;

}  // namespace

WsWorkPlace work_place_of(const WsClientMessage& message) {
  return std::visit(
      [](const auto& body) {
        using Body = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<Body, Client::Input>) {
          return WsWorkPlace::input_queue;
        } else if constexpr (std::is_same_v<Body, Client::CreateSession> ||
                             std::is_same_v<Body, Client::CloseSession> ||
                             std::is_same_v<Body, Client::Resize> ||
                             std::is_same_v<Body, Client::UploadImage>) {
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

ClientMessageHandler ws_message_handler(GatewayState& state, WsPeerCompression peer) {
  ClientRules rules;
  // Compressed however small: the cached form serves every such peer.
  rules.snapshot_form =
      peer == WsPeerCompression::deflate ? &deflated_terminal_message_text : &terminal_message_text;
  if (state.desktop.history) {
    rules.session_created = [desktop = state.desktop.history](const SessionInfo& session) {
      desktop->session_created(session);
    };
  }
  rules.data_folder = state.data_folder;
  return ClientMessageHandler(*state.workspace, std::move(rules));
}

WsReply ws_reply(ClientReply reply, WsPeerCompression peer) {
  if (auto* snapshot = std::get_if<ReplyBytes>(&reply)) {
    return {std::move(*snapshot), peer == WsPeerCompression::deflate};
  }
  return reply_for(peer, reply_text(std::get<WsServerMessage>(reply)));
}

WsReply answer_client_message(GatewayState& state, WsClientMessage message, WsPeerCompression peer) {
  if (work_place_of(message) == WsWorkPlace::input_queue) {
    return reply_for(peer, reply_text({Server::Error{"input is answered from its session's input queue"}}));
  }
  // A reply given later, from another thread, lands here and is dropped: never in a dead frame.
  struct Made {
    std::mutex lock;
    std::optional<ClientReply> reply;
  };
  auto made = std::make_shared<Made>();
  ws_message_handler(state, peer).handle(std::move(message), [made](ClientReply value) {
    std::lock_guard lock(made->lock);
    made->reply = std::move(value);
  });
  std::lock_guard lock(made->lock);
  if (!made->reply) return reply_for(peer, reply_text({Server::Error{"the message got no reply"}}));
  return ws_reply(std::move(*made->reply), peer);
}

WsServerMessage unreadable_message_reply(const JsonError& error) { return {Server::Error{error.text()}}; }

WsServerMessage workspace_message(const GatewayState& state) {
  return {Server::Workspace{state.workspace->view()}};
}

}  // namespace brovanthe
