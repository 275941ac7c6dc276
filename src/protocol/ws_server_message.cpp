/*
 * Writes a server message as one JSON object, the tag first and then the members of the variant it
 * holds. The bodies are templates over the writer, so the text and document outputs cannot drift
 * apart. A new alternative needs a tag at its own index and a write_fields() overload.
 */
#include "protocol/ws_server_message.h"

#include <array>
#include <concepts>

#include "protocol/session_id_json.h"
#include "protocol/terminal_views_json.h"

namespace brovanthe {

namespace {

using Message = WsServerMessage;

// In the order of the variant's alternatives.
constexpr std::array<std::string_view, std::variant_size_v<decltype(Message::value)>> kTags = {
    "sessions", "session", "terminal", "image_stored", "workspace", "ack", "error"};

// The overloads write only keys and values; write_message() opens and closes the object around
// them.
template <typename Out>
void write_fields(Out& out, const Message::Sessions& variant) {
  out.key("sessions");
  out.begin_array();
  // With no sessions the loop writes nothing and the member is an empty array, not left out.
  for (const SessionInfo& info : variant.sessions) write_json(out, info);
  out.end_array();
}

template <typename Out>
void write_fields(Out& out, const Message::Session& variant) {
  out.key("session");
  write_json(out, variant.session);
}

template <typename Out>
void write_fields(Out& out, const Message::Terminal& variant) {
  out.key("terminal");
  // No line form is given, so the default applies and lines go out as cells.
  write_json(out, variant.terminal);
}

template <typename Out>
void write_fields(Out& out, const Message::ImageStored& variant) {
  out.key("session_id");
  write_json(out, variant.session_id);
  out.key("path");
  out.string(variant.path);
}

template <typename Out>
void write_fields(Out& out, const Message::Workspace& variant) {
  out.key("workspace");
  write_json(out, variant.workspace);
}

// `ack` and `error` carry the same single member.
template <typename Out, typename TextVariant>
requires std::same_as<TextVariant, Message::Ack> || std::same_as<TextVariant, Message::Error>
void write_fields(Out& out, const TextVariant& variant) {
  out.key("message");
  out.string(variant.message);
}

template <typename Out>
void write_message(Out& out, const Message& message) {
  out.begin_object();
  out.key("type");
  out.string(server_message_tag(message));
  // The overload is chosen by the held type; an alternative without one fails to compile.
  std::visit([&out](const auto& variant) { write_fields(out, variant); }, message.value);
  out.end_object();
}

}  // namespace

// Relies on the tags following the alternatives: an Ack has index 5 and gives "ack".
std::string_view server_message_tag(const WsServerMessage& message) { return kTags[message.value.index()]; }

void write_json(JsonWriter& out, const WsServerMessage& message) { write_message(out, message); }
void write_json(CompactJsonWriter& out, const WsServerMessage& message) { write_message(out, message); }

}  // namespace brovanthe
