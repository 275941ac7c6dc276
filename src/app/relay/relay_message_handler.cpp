/*
 * Runs one phone request through the shared client message handler with the relay's rules set, and
 * passes the resulting message on to the caller's sink.
 */
#include "app/relay/relay_message_handler.h"

#include <utility>
#include <variant>

namespace brovanthe {

void handle_relay_client_message(SharedWorkspace& workspace,
                                 const std::optional<std::filesystem::path>& data_folder,
                                 ViewWatches& watches, WsClientMessage message, RelayReplySink reply) {
  ClientRules rules;
  rules.watches = &watches;
  rules.resize_shows_tail = true;
  rules.data_folder = data_folder;
  // Without a snapshot form every reply is a message.
  const ClientMessageHandler handler(workspace, std::move(rules));
  // The sink is moved into the callback because an input's reply may be made after this function
  // has returned.
  handler.handle(std::move(message), [reply = std::move(reply)](ClientReply made) {
    reply(std::get<WsServerMessage>(std::move(made)));
  });
}

}  // namespace brovanthe
