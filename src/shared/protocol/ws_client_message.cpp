/*
 * Turns a WebSocket message, as text or as a parsed JSON value, into a WsClientMessage in two
 * phases. The tag phase finds the variant's index in kTags and gathers everything else as generic
 * values; the field phase uses that index to pick the record shape and reads the gathered values
 * into the variant. The split lets the tag stand anywhere among an object's members, while in an
 * array it must come first. Both entry points share the field phase and Content, which only points
 * at values, so their owner must stay alive and unmoved until the fields are read.
 */
#include "shared/protocol/ws_client_message.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "shared/protocol/json/json_reader.h"
#include "shared/protocol/json/record_reader.h"
#include "shared/protocol/json/value_description.h"
#include "shared/protocol/session_id_json.h"
#include "shared/protocol/terminal_target_json.h"

namespace brovanthe {

namespace {

using Message = WsClientMessage;

constexpr std::string_view kTagKey = "type";
constexpr std::string_view kMessageExpected = "internally tagged enum WsClientMessage";
constexpr std::string_view kTagExpected = "variant identifier";

// The position of a name here is the tag number that read_fields switches on, so a new or moved
// name needs the matching change there. For example "resize" is 6 and leads to kResize.
constexpr std::array<std::string_view, 11> kTags = {
    "list_sessions", "workspace", "create_session", "focus",    "close_session", "rename",
    "resize",        "input",     "upload_image",   "snapshot", "ping"};

constexpr auto kListSessions =
    json_record<Message::ListSessions>("unit variant WsClientMessage::ListSessions");
constexpr auto kWorkspace = json_record<Message::Workspace>("unit variant WsClientMessage::Workspace");
constexpr auto kCreateSession = json_record<Message::CreateSession>(
    "struct variant WsClientMessage::CreateSession", json_field<&Message::CreateSession::target>("target"),
    json_field<&Message::CreateSession::cwd>("cwd"), json_field<&Message::CreateSession::title>("title"));
constexpr auto kFocus = json_record<Message::Focus>("struct variant WsClientMessage::Focus",
                                                    json_field<&Message::Focus::session_id>("session_id"));
constexpr auto kCloseSession =
    json_record<Message::CloseSession>("struct variant WsClientMessage::CloseSession",
                                       json_field<&Message::CloseSession::session_id>("session_id"));
constexpr auto kRename = json_record<Message::Rename>("struct variant WsClientMessage::Rename",
                                                      json_field<&Message::Rename::session_id>("session_id"),
                                                      json_field<&Message::Rename::title>("title"));
constexpr auto kResize = json_record<Message::Resize>(
    "struct variant WsClientMessage::Resize", json_field<&Message::Resize::session_id>("session_id"),
    json_field<&Message::Resize::columns>("columns"), json_field<&Message::Resize::rows>("rows"));
constexpr auto kInput = json_record<Message::Input>("struct variant WsClientMessage::Input",
                                                    json_field<&Message::Input::session_id>("session_id"),
                                                    json_field<&Message::Input::data>("data"));
constexpr auto kUploadImage =
    json_record<Message::UploadImage>("struct variant WsClientMessage::UploadImage",
                                      json_field<&Message::UploadImage::session_id>("session_id"),
                                      json_field<&Message::UploadImage::file_name>("file_name"),
                                      json_field<&Message::UploadImage::jpg_base64>("jpg_base64"));
constexpr auto kSnapshot = json_record<Message::Snapshot>(
    "struct variant WsClientMessage::Snapshot", json_field<&Message::Snapshot::session_id>("session_id"),
    json_field<&Message::Snapshot::start_line>("start_line"),
    json_field<&Message::Snapshot::line_count>("line_count"));
constexpr auto kPing = json_record<Message::Ping>("unit variant WsClientMessage::Ping");

// Everything of the message but its tag, taken in as generic values in the order met.
struct Content {
  // Chooses which list is filled: elements for an array message, members for an object; the other
  // stays empty.
  bool is_array = false;
  std::vector<JsonMember> members;
  std::vector<const nlohmann::json*> elements;
};

template <typename Variant, std::size_t N>
bool read_variant(const JsonRecordShape<Variant, N>& shape, const Content& content, Message& out,
                  JsonError& error) {
  // The variant is made active before reading, so a failed read leaves a partly filled message;
  // both deserialize functions then return the error and drop it.
  Variant& variant = out.value.emplace<Variant>();
  // Array elements carry no keys and are passed in the order met; object members are passed with
  // their keys.
  return content.is_array
             ? read_record_elements(content.elements, shape, variant, error, SurplusElements::in_sequence)
             : read_record_members(content.members, shape, variant, error);
}

// The field phase, for the variant at `tag` (an index into kTags).
bool read_fields(std::size_t tag, const Content& content, Message& out, JsonError& error) {
  switch (tag) {
    case 0:
      return read_variant(kListSessions, content, out, error);
    case 1:
      return read_variant(kWorkspace, content, out, error);
    case 2:
      return read_variant(kCreateSession, content, out, error);
    case 3:
      return read_variant(kFocus, content, out, error);
    case 4:
      return read_variant(kCloseSession, content, out, error);
    case 5:
      return read_variant(kRename, content, out, error);
    case 6:
      return read_variant(kResize, content, out, error);
    case 7:
      return read_variant(kInput, content, out, error);
    case 8:
      return read_variant(kUploadImage, content, out, error);
    case 9:
      return read_variant(kSnapshot, content, out, error);
    // Only 10, the ping tag, is left here, because a tag comes from a match against the 11 names.
    default:
      return read_variant(kPing, content, out, error);
  }
}

bool match_tag(std::string_view given, std::size_t& tag, std::string& message) {
  return match_enum_name(given, kTags.data(), kTags.size(), tag, message);
}

bool read_tag(JsonReader& in, std::size_t& tag) {
  // Checked before reading so that a number or object as the tag is reported as a wrong type, with
  // what was expected.
  if (in.peek() != JsonToken::string) return in.fail_invalid_type(kTagExpected);
  std::string name;
  if (!in.read_string(name)) return false;
  std::string message;
  return match_tag(name, tag, message) || in.fail_data(std::move(message));
}

bool read_tag(const nlohmann::json& value, std::size_t& tag, JsonError& error) {
  std::string message;
  if (!value.is_string()) {
    // Both failures, a value that is not a string and an unknown name, leave their text in message
    // and share the exit below.
    message = invalid_type_message(describe_value(value), kTagExpected);
  } else if (match_tag(value.get_ref<const std::string&>(), tag, message)) {
    return true;
  }
  error = JsonError(JsonErrorCategory::data, std::move(message));
  return false;
}

JsonError data_error(std::string message) { return JsonError(JsonErrorCategory::data, std::move(message)); }

// The tag phase from text: finds the tag and takes in every other member or element, so that a
// syntax error anywhere in the message is found before any field is read.
struct TextContent {
  // Owns the values that Content points at when the message comes from text; from a parsed value
  // the payload itself plays that part.
  std::vector<std::pair<std::string, nlohmann::json>> members;
  std::vector<nlohmann::json> elements;
};

bool read_tag_phase(JsonReader& in, std::size_t& tag, Content& content, TextContent& taken) {
  switch (in.peek()) {
    case JsonToken::object: {
      if (!in.begin_object()) return false;
      bool have_tag = false;
      std::string key;
      for (bool first = true;; first = false) {
        const JsonReader::Step step = in.next_member(first, key);
        if (step == JsonReader::Step::failed) return false;
        if (step == JsonReader::Step::end) break;
        if (key == kTagKey) {
          // Only the tag is checked for repeats here; other repeated keys are all gathered, in
          // order, and passed to the field phase.
          if (have_tag) return in.fail_data(duplicate_field_message(kTagKey));
          // An unknown tag ends the reading at once, so what follows it in the text is not looked
          // at.
          if (!read_tag(in, tag)) return false;
          have_tag = true;
          continue;
        }
        nlohmann::json value;
        if (!in.read_value(value)) return false;
        taken.members.emplace_back(std::move(key), std::move(value));
      }
      if (!have_tag) return in.fail_data(missing_field_message(kTagKey));
      content.members.reserve(taken.members.size());
      // Pointers are taken only now, since growing taken.members during the loop could have moved
      // the values.
      for (const auto& [member_key, value] : taken.members) content.members.push_back({member_key, &value});
      return true;
    }
    case JsonToken::array: {
      content.is_array = true;
      if (!in.begin_array()) return false;
      // The tag must be the first element: ["focus", id] gives tag 3 and leaves one element for
      // the fields, while [] fails as a message without a tag.
      JsonReader::Step step = in.next_element(true);
      if (step == JsonReader::Step::failed) return false;
      if (step == JsonReader::Step::end) return in.fail_data(missing_field_message(kTagKey));
      if (!read_tag(in, tag)) return false;
      while ((step = in.next_element(false)) == JsonReader::Step::item) {
        if (!in.read_value(taken.elements.emplace_back())) return false;
      }
      // The loop ends both at the closing bracket and on a syntax error; only the step tells them
      // apart.
      if (step == JsonReader::Step::failed) return false;
      content.elements.reserve(taken.elements.size());
      for (const nlohmann::json& element : taken.elements) content.elements.push_back(&element);
      return true;
    }
    default:
      return in.fail_invalid_type(kMessageExpected);
  }
}

bool read_tag_phase(const nlohmann::json& payload, std::size_t& tag, Content& content, JsonError& error) {
  if (payload.is_object()) {
    // Object keys in a parsed value are unique, so unlike the text form this needs no check for a
    // second tag.
    bool have_tag = false;
    for (const JsonMember& member : json_members(payload)) {
      if (member.key != kTagKey) {
        content.members.push_back(member);
      } else if (!read_tag(*member.value, tag, error)) {
        return false;
      } else {
        have_tag = true;
      }
    }
    if (!have_tag) error = data_error(missing_field_message(kTagKey));
    return have_tag;
  }
  if (payload.is_array()) {
    content.is_array = true;
    content.elements = json_elements(payload);
    if (content.elements.empty()) {
      error = data_error(missing_field_message(kTagKey));
      return false;
    }
    if (!read_tag(*content.elements.front(), tag, error)) return false;
    // Drops the tag so that the first remaining element is the first field, as in the text form.
    content.elements.erase(content.elements.begin());
    return true;
  }
  error = data_error(invalid_type_message(describe_value(payload), kMessageExpected));
  return false;
}

}  // namespace

JsonResult<WsClientMessage> WsClientMessage::deserialize(std::string_view text) {
  JsonReader in(text);
  std::size_t tag = 0;
  Content content;
  // Declared here rather than in the tag phase because content points into it until read_fields is
  // done.
  TextContent taken;
  if (!read_tag_phase(in, tag, content, taken)) return in.take_error();
  // Filled in place: moving a finished message into the result trips a false GCC 12 warning.
  JsonResult<WsClientMessage> result{WsClientMessage{}};
  JsonError error;
  if (!read_fields(tag, content, result.value(), error)) return error;
  // Text after the message is refused, but only once the fields are read, so a field error is
  // reported ahead of it.
  if (!in.expect_end()) return in.take_error();
  return result;
}

// No end check is needed: a parsed value has nothing after it.
JsonResult<WsClientMessage> WsClientMessage::deserialize_value(const nlohmann::json& payload) {
  std::size_t tag = 0;
  Content content;
  JsonError error;
  if (!read_tag_phase(payload, tag, content, error)) return error;
  JsonResult<WsClientMessage> result{WsClientMessage{}};
  if (!read_fields(tag, content, result.value(), error)) return error;
  return result;
}

}  // namespace brovanthe
