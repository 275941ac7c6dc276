/*
 * Writes a server message once as shared JSON text, then picks for each peer that text or a
 * deflated form of it.
 */
#include "remote_gateway/core/ws_reply.h"

#include <utility>

#include "remote_gateway/core/message_deflate.h"

namespace brovanthe {
namespace {

// Smaller texts go uncompressed: they would hardly shrink.
constexpr std::size_t kSmallestCompressedReply = 1024;

}  // namespace

WsReplyText reply_text(const WsServerMessage& message) {
  std::string text;
  CompactJsonWriter writer(text);
  write_json(writer, message);
  return std::make_shared<const std::string>(std::move(text));
}

WsReply reply_for(WsPeerCompression peer, WsReplyText text) {
  // At 1023 bytes the caller's buffer is passed on uncopied; at 1024 a deflating peer gets a new
  // one.
  if (peer == WsPeerCompression::none || text->size() < kSmallestCompressedReply)
    return {std::move(text), false};
  return {std::make_shared<const std::string>(deflate_message(*text)), true};
}

}  // namespace brovanthe
