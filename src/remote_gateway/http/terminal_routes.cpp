/*
 * Answers the read-only workspace, terminal and transcript routes from the registry and workspace
 * in the shared state. The two session routes first parse the id from the path and return early
 * with a refusal if it is malformed, so the registry is asked for well-formed ids only.
 */
#include "remote_gateway/http/terminal_routes.h"

#include <string>
#include <utility>
#include <variant>

#include "agents/codex_transcript.h"
#include "base/utf8_text.h"
#include "remote_gateway/core/terminal_reply_text.h"
#include "remote_gateway/http/api_replies.h"

namespace brovanthe {
namespace {

// Its defaults, unavailable with empty text, are the body sent for an unknown session.
struct TranscriptReply {
  bool available = false;
  std::string text;

  void serialize(JsonWriter& out) const {
    out.begin_object();
    write_member(out, "available", available);
    write_member(out, "text", text);
    out.end_object();
  }
};

// The `:session_id` segment as a UUID, or the 400 a malformed one gets.
std::variant<SessionId, GatewayResponse> session_id_parameter(const GatewayRequest& request) {
  // The name must equal the one in the route's pattern, since the router stores parameters under
  // it.
  auto id = SessionId::parse(request.path_param("session_id"));
  if (!id) return GatewayResponse::plain_text(400, "Invalid URL: " + id.error().message());
  return *id;
}

}  // namespace

GatewayResponse workspace_handler(const GatewayRequest&, const GatewayState& state) {
  return json_response(200, state.workspace->view());
}

GatewayResponse terminal_handler(const GatewayRequest& request, const GatewayState& state) {
  auto id = session_id_parameter(request);
  if (auto* refusal = std::get_if<GatewayResponse>(&id)) return std::move(*refusal);
  const auto reply = state.workspace->registry().snapshot_reply(std::get<SessionId>(id), ReplyWindow{},
                                                                &terminal_message_text);
  if (!reply) return api_error_response(404, "unknown session");
  // The snapshot is JSON already, so it becomes the body directly instead of passing through
  // json_response().
  return GatewayResponse::json(200, std::string(snapshot_json_in(**reply)));
}

GatewayResponse session_transcript_handler(const GatewayRequest& request, const GatewayState& state) {
  auto id = session_id_parameter(request);
  if (auto* refusal = std::get_if<GatewayResponse>(&id)) return std::move(*refusal);
  const auto session = state.workspace->registry().session_info(std::get<SessionId>(id));
  if (!session) return json_response(404, TranscriptReply{});
  // A session without a transcript is no error: it gives empty text and still a 200.
  std::string text = agents::session_transcript(session->target, session->resume_id, state.home).value_or("");
  // Worked out before `text` is moved into the reply. Text of white space alone counts as
  // unavailable but is still sent as it is.
  const bool available = !trim_white_space(text).empty();
  return json_response(200, TranscriptReply{available, std::move(text)});
}

}  // namespace brovanthe
