/*
 * Reads a client request in two phases, either from frame text or from an already parsed JSON
 * value. The tag phase finds the variant's index in kTags and gathers the remaining members or
 * elements in a Content; the field phase picks the record shape for that index and fills the
 * matching struct. Content only points at the values, which live in a TextContent for text and in
 * the caller's payload otherwise, so their owner must stay alive and unchanged until the fields
 * are read. Both entry points share the field phase and differ in how they find the tag and report
 * errors.
 */
#include "protocol/ws_client_message.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "json/record_reader.h"
#include "json/value_description.h"
#include "protocol/session_id_json.h"
#include "protocol/terminal_target_json.h"

namespace brovanthe {

namespace {

using Message = WsClientMessage;

constexpr std::string_view kTagKey = "type";
constexpr std::string_view kMessageExpected = "internally tagged enum WsClientMessage";
constexpr std::string_view kTagExpected = "variant identifier";

// A position in this list is the `tag` handed between the functions below, so a name added or
// moved here needs the same change in the cases of with_shape().
constexpr std::array<std::string_view, 13> kTags = {
    "list_sessions", "workspace",    "create_session", "focus", "close_session", "rename", "resize",
    "input",         "upload_image", "snapshot",       "ping",  "watch",         "unwatch"};

// A shape without fields makes field_count() 0 and variant_reads() false for any key, so the text
// reader stores nothing for such a variant beyond its tag.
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
// Field order matters for the array form: `["resize", id, 80, 24]` gives 80 columns and 24 rows,
// so swapping two fields here changes what such a message means.
constexpr auto kResize = json_record<Message::Resize>(
    "struct variant WsClientMessage::Resize", json_field<&Message::Resize::session_id>("session_id"),
    json_field<&Message::Resize::columns>("columns"), json_field<&Message::Resize::rows>("rows"));
constexpr auto kInput = json_record<Message::Input>(
    "struct variant WsClientMessage::Input", json_field<&Message::Input::session_id>("session_id"),
    json_field<&Message::Input::data>("data"), json_defaulted_field<&Message::Input::paste>("paste"));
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
constexpr auto kWatch = json_record<Message::Watch>("struct variant WsClientMessage::Watch",
                                                    json_field<&Message::Watch::session_id>("session_id"),
                                                    json_field<&Message::Watch::start_line>("start_line"),
                                                    json_field<&Message::Watch::line_count>("line_count"));
constexpr auto kUnwatch = json_record<Message::Unwatch>(
    "struct variant WsClientMessage::Unwatch", json_field<&Message::Unwatch::session_id>("session_id"));

// Everything of the message but its tag that the field phase reads, as generic values in the
// order met. `length` counts the array form's elements after the tag; only the ones in field
// positions are given.
struct Content {
  // Chooses which of the other fields count: `members` for the object form, `elements` and
  // `length` for the array form.
  bool is_array = false;
  std::vector<JsonMember> members;
  std::vector<const nlohmann::json*> elements;
  // May exceed elements.size() when read from text: `["ping", 1, 2]` leaves `elements` empty and
  // `length` at 2, which lets the field phase see the surplus.
  std::size_t length = 0;
};

// Calls `use` with the record shape of the variant at `tag` (an index into kTags).
template <typename Use>
auto with_shape(std::size_t tag, Use&& use) {
  // `use` must return the same type for every shape, since the return type is deduced from all the
  // branches together.
  switch (tag) {
    case 0:
      return use(kListSessions);
    case 1:
      return use(kWorkspace);
    case 2:
      return use(kCreateSession);
    case 3:
      return use(kFocus);
    case 4:
      return use(kCloseSession);
    case 5:
      return use(kRename);
    case 6:
      return use(kResize);
    case 7:
      return use(kInput);
    case 8:
      return use(kUploadImage);
    case 9:
      return use(kSnapshot);
    case 11:
      return use(kWatch);
    case 12:
      return use(kUnwatch);
    // Index 10, "ping", arrives here, which gives the function a result on every path. A new tag
    // without a case of its own would also be read as a ping.
    default:
      return use(kPing);
  }
}

// The field phase.
bool read_fields(std::size_t tag, const Content& content, Message& out, JsonError& error) {
  return with_shape(tag, [&]<typename Variant, std::size_t N>(const JsonRecordShape<Variant, N>& shape) {
    // The alternative is put in place first and then filled, so after a failure `out` may hold a
    // half-read variant; both callers return the error and drop it.
    Variant& variant = out.value.emplace<Variant>();
    return content.is_array ? read_record_elements(content.elements, content.length, shape, variant, error,
                                                   SurplusElements::in_sequence)
                            : read_record_members(content.members, shape, variant, error);
  });
}

bool variant_reads(std::size_t tag, std::string_view key) {
  // find() gives the field's index; a result not below the number of fields means that the variant
  // has no such field.
  return with_shape(tag, [&](const auto& shape) { return shape.find(key) < shape.fields.size(); });
}

// The test for members met before the tag. `title` passes because create_session and rename read
// it, while a key unknown to all the variants can be skipped at once.
bool some_variant_reads(std::string_view key) {
  for (std::size_t tag = 0; tag < kTags.size(); ++tag) {
    if (variant_reads(tag, key)) return true;
  }
  return false;
}

std::size_t field_count(std::size_t tag) {
  return with_shape(tag, [](const auto& shape) { return shape.fields.size(); });
}

// Sets `tag` when the name is known and otherwise fills `message`, which both read_tag() overloads
// turn into their own kind of error.
bool match_tag(std::string_view given, std::size_t& tag, std::string& message) {
  return match_enum_name(given, kTags.data(), kTags.size(), tag, message);
}

bool read_tag(JsonReader& in, std::size_t& tag) {
  // Checked before reading so that a tag of another type is refused in terms of a variant
  // identifier, not of a plain string.
  if (in.peek() != JsonToken::string) return in.fail_invalid_type(kTagExpected);
  std::string name;
  if (!in.read_string(name)) return false;
  std::string message;
  // The message is moved only after a failed match, as `||` stops at a successful one.
  return match_tag(name, tag, message) || in.fail_data(std::move(message));
}

// The counterpart for parsed values: there is no reader to supply a position, so the error is
// built directly from the message.
bool read_tag(const nlohmann::json& value, std::size_t& tag, JsonError& error) {
  std::string message;
  if (!value.is_string()) {
    message = invalid_type_message(describe_value(value), kTagExpected);
  } else if (match_tag(value.get_ref<const std::string&>(), tag, message)) {
    return true;
  }
  error = JsonError(JsonErrorCategory::data, std::move(message));
  return false;
}

JsonError data_error(std::string message) { return JsonError(JsonErrorCategory::data, std::move(message)); }

// A member of the object form that the field phase may read. Before the tag it is not known which
// members are read: the value is then checked and its text kept, to be taken in once it is known.
struct TakenMember {
  std::string key;
  nlohmann::json value;
  // Set only for a member met before the tag. It views the frame's text, so that text must outlive
  // it; `value` stays null until take_pending_members() parses it.
  std::optional<std::string_view> pending_text;
};

// The tag phase from text: finds the tag and goes through every other member or element, so that a
// syntax error anywhere in the message is found before any field is read. Only what the field
// phase reads is taken in; the rest is skipped and refused as if it were taken in.
struct TextContent {
  // Owns the values that Content points at. Growing either vector can move its items, so pointers
  // are taken only after the last one has been added.
  std::vector<TakenMember> members;
  std::vector<nlohmann::json> elements;
};

// A field that repeats is refused at its second occurrence, so a third is never read.
bool taken_twice(const std::vector<TakenMember>& members, std::string_view key) {
  // Two occurrences are kept on purpose: the field phase needs the second one to notice and refuse
  // the repeat. With fewer than two members there is nothing to count.
  return members.size() >= 2 && std::count_if(members.begin(), members.end(), [&](const TakenMember& member) {
                                  return member.key == key;
                                }) >= 2;
}

bool take_member(JsonReader& in, std::string_view text, std::optional<std::size_t> tag, std::string& key,
                 TextContent& taken) {
  // With the tag known, only that variant's fields are wanted; before it, a field of any variant
  // might be.
  const bool read = tag ? variant_reads(*tag, key) : some_variant_reads(key);
  if (!read || taken_twice(taken.members, key)) return in.skip_value(JsonReader::Skip::as_read_value);
  // The key is moved out, which is fine because the caller's loop has next_member() fill it again
  // before its next use.
  TakenMember& member = taken.members.emplace_back(std::move(key));
  if (tag) return in.read_value(member.value);
  // The offsets before and after the skip bound the value's text, so `text` must be the very text
  // the reader was built on. In `{"columns":80,"type":"resize"}` the 80 is kept as text here and
  // parsed once the tag is known.
  const std::size_t begin = in.offset();
  if (!in.skip_value(JsonReader::Skip::as_read_value)) return false;
  member.pending_text = text.substr(begin, in.offset() - begin);
  return true;
}

// The members met before the tag: those the variant reads are taken in, the others dropped.
void take_pending_members(std::size_t tag, std::vector<TakenMember>& members) {
  // Members met after the tag have no pending text and were already filtered by take_member(), so
  // they stay. In `{"title":"a","columns":80,"type":"rename"}` both members wait for the tag, then
  // `columns` is dropped and `title` is parsed.
  std::erase_if(members, [&](const TakenMember& member) {
    return member.pending_text && !variant_reads(tag, member.key);
  });
  for (TakenMember& member : members) {
    if (!member.pending_text) continue;
    // Checked as read_value() checks when it was skipped, one level deeper: this cannot fail.
    JsonReader again(*member.pending_text);
    again.read_value(member.value);
  }
}

bool read_object_tag_phase(JsonReader& in, std::string_view text, std::size_t& tag, Content& content,
                           TextContent& taken) {
  if (!in.begin_object()) return false;
  std::optional<std::size_t> found_tag;
  // True only if something was kept before the tag, so a message that starts with its tag needs no
  // second pass over its members.
  bool pending = false;
  std::string key;
  for (bool first = true;; first = false) {
    const JsonReader::Step step = in.next_member(first, key);
    if (step == JsonReader::Step::failed) return false;
    if (step == JsonReader::Step::end) break;
    if (key == kTagKey) {
      // A second tag is refused on sight, before its value is read, even if it repeats the same
      // name.
      if (found_tag) return in.fail_data(duplicate_field_message(kTagKey));
      if (!read_tag(in, tag)) return false;
      found_tag = tag;
      pending = !taken.members.empty();
    } else if (!take_member(in, text, found_tag, key, taken)) {
      return false;
    }
  }
  // Reported only after the whole object has been gone through, so a syntax error anywhere in it
  // takes precedence over the missing tag.
  if (!found_tag) return in.fail_data(missing_field_message(kTagKey));
  // Must come before the pointers are collected, because erasing members shifts the ones behind
  // them.
  if (pending) take_pending_members(tag, taken.members);
  content.members.reserve(taken.members.size());
  for (const TakenMember& member : taken.members) content.members.push_back({member.key, &member.value});
  return true;
}

// The tag comes first: elements past the variant's fields are only counted.
bool read_array_tag_phase(JsonReader& in, std::size_t& tag, Content& content, TextContent& taken) {
  content.is_array = true;
  if (!in.begin_array()) return false;
  JsonReader::Step step = in.next_element(true);
  if (step == JsonReader::Step::failed) return false;
  // An empty array lacks its tag just as an object without `type` does, and gets the same message.
  if (step == JsonReader::Step::end) return in.fail_data(missing_field_message(kTagKey));
  if (!read_tag(in, tag)) return false;
  const std::size_t fields = field_count(tag);
  while ((step = in.next_element(false)) == JsonReader::Step::item) {
    // The count before the increment is the element's position among the fields. For `["focus",
    // id, 1, 2]`, with one field, `id` is stored, 1 and 2 are skipped, and `length` ends at 3.
    const bool read = content.length++ < fields ? in.read_value(taken.elements.emplace_back())
                                                : in.skip_value(JsonReader::Skip::as_read_value);
    if (!read) return false;
  }
  // The loop stops both at the closing bracket and at an error, so the two are told apart here.
  if (step == JsonReader::Step::failed) return false;
  content.elements.reserve(taken.elements.size());
  for (const nlohmann::json& element : taken.elements) content.elements.push_back(&element);
  return true;
}

bool read_tag_phase(JsonReader& in, std::string_view text, std::size_t& tag, Content& content,
                    TextContent& taken) {
  switch (in.peek()) {
    case JsonToken::object:
      return read_object_tag_phase(in, text, tag, content, taken);
    case JsonToken::array:
      return read_array_tag_phase(in, tag, content, taken);
    default:
      return in.fail_invalid_type(kMessageExpected);
  }
}

bool read_tag_phase(const nlohmann::json& payload, std::size_t& tag, Content& content, JsonError& error) {
  if (payload.is_object()) {
    bool have_tag = false;
    // A parsed object holds a key at most once, so unlike the text reader this loop needs no check
    // for a second tag. The other members are passed on unfiltered, without copying their values.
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
    content.length = content.elements.size();
    if (content.elements.empty()) {
      error = data_error(missing_field_message(kTagKey));
      return false;
    }
    if (!read_tag(*content.elements.front(), tag, error)) return false;
    // The tag is taken off the front so that element 0 is the variant's first field, as in the
    // text form; `length` has to follow, and `["ping"]` ends with 0.
    content.elements.erase(content.elements.begin());
    --content.length;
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
  // Declared here and not inside the tag phase because `content` points into it while the fields
  // are read.
  TextContent taken;
  if (!read_tag_phase(in, text, tag, content, taken)) return in.take_error();
  // Filled in place: moving a finished message into the result trips a false GCC 12 warning.
  JsonResult<WsClientMessage> result{WsClientMessage{}};
  JsonError error;
  if (!read_fields(tag, content, result.value(), error)) return error;
  // Checked last, so a bad field is reported ahead of text that trails the message.
  if (!in.expect_end()) return in.take_error();
  return result;
}

JsonResult<WsClientMessage> WsClientMessage::deserialize_value(const nlohmann::json& payload) {
  std::size_t tag = 0;
  Content content;
  JsonError error;
  // `content` points into `payload` from here on, which the caller keeps alive for the length of
  // the call.
  if (!read_tag_phase(payload, tag, content, error)) return error;
  JsonResult<WsClientMessage> result{WsClientMessage{}};
  if (!read_fields(tag, content, result.value(), error)) return error;
  return result;
}

}  // namespace brovanthe
