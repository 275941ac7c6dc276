/*
 * Keeps the signed-in user in one small JSON file, which is the only record: no user is cached
 * between calls. Loading goes through a strict parse and a check of the form, and turns a failure
 * into a blank state after handing it to the failure log, while saving and forgetting return their
 * errors to the caller. A blank user id stands for nobody, shown as null in the user's JSON.
 */
#include "app/online/games/velmora_state.h"

#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "base/log_targets.h"
#include "base/repeated_failure_log.h"
#include "base/utf8_text.h"
#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/make_folders.h"
#include "platform/text_file.h"

namespace brovanthe {
namespace {

using json = nlohmann::json;

// Parses the text, refusing an object that names a member twice (the parser would keep the last).
json parse_without_duplicates(const std::string& text) {
  // One set of keys for each object still open, so the same key in a nested object is no
  // duplicate; in {"user_id":"a","user_id":"b"} the second insert fails and sets the flag.
  std::vector<std::set<std::string>> seen_keys;
  bool duplicate = false;
  const json::parser_callback_t check = [&](int, json::parse_event_t event, json& value) {
    if (event == json::parse_event_t::object_start) seen_keys.emplace_back();
    if (event == json::parse_event_t::object_end) seen_keys.pop_back();
    if (event == json::parse_event_t::key && !seen_keys.back().insert(value.get<std::string>()).second) {
      duplicate = true;
    }
    return true;
  };
  json parsed = json::parse(text, check, false);
  // A discarded value is neither object nor array, so duplicates and syntax errors both end as
  // "not a Velmora user record".
  return duplicate ? json(json::value_t::discarded) : parsed;
}

// A missing member passes and leaves `out` as it was; one that is there with another type, such as
// a number, fails.
bool read_text_member(const json& object, const char* key, std::string& out) {
  const auto member = object.find(key);
  if (member == object.end()) return true;
  if (!member->is_string()) return false;
  out = member->get<std::string>();
  return true;
}

// Failures name the file.
Result<VelmoraState> read_velmora_state(const std::filesystem::path& file) {
  auto text = platform::read_utf8_file(file);
  if (!text) {
    std::error_code error;
    // The link itself is looked at, not its target, so a link to nothing is an error rather than a
    // missing file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return VelmoraState{};
    return std::move(text).error();
  }
  const json value = parse_without_duplicates(*text);
  VelmoraState state;
  if (value.is_object()) {
    if (read_text_member(value, "user_id", state.user_id) &&
        read_text_member(value, "user_name", state.user_name))
      return state;
  } else if (value.is_array() && value.size() == 2 && value[0].is_string() && value[1].is_string()) {
    return VelmoraState{value[0].get<std::string>(), value[1].get<std::string>()};
  }
  return platform::file_error("failed to read " + file.string(), Error("not a Velmora user record"));
}

}  // namespace

VelmoraState load_velmora_state(const std::filesystem::path& file) {
  // The pages ask for the user at every poll: one line per cause of a failure, not one per poll.
  static RepeatedFailureLog failures(log_targets::kGames, "Velmora user signed out",
                                     "Velmora state read again");
  auto state = read_velmora_state(file);
  if (!state) {
    failures.failed(state.error());
    return {};
  }
  failures.succeeded();
  return std::move(*state);
}

Result<void> save_velmora_state(const std::filesystem::path& file, const VelmoraState& state) {
  if (auto made = platform::make_folders(file.parent_path()); !made) return made;
  const auto quoted = [](const std::string& text) {
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw here.
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
  };
  const std::string text =
      "{\n  \"user_id\": " + quoted(state.user_id) + ",\n  \"user_name\": " + quoted(state.user_name) + "\n}";
  return platform::write_file_atomically(file, text, platform::FileAccess::secret);
}

Result<void> forget_velmora_state(const std::filesystem::path& file) {
  std::error_code error;
  // Removing a file that does not exist sets no error, so forgetting twice succeeds.
  std::filesystem::remove(file, error);
  if (error) return platform::file_error("failed to remove " + file.string(), error);
  return Ok{};
}

bool velmora_signed_in(const VelmoraState& state) { return !trim_white_space(state.user_id).empty(); }

json velmora_user_json(const VelmoraState& state) {
  if (!velmora_signed_in(state)) return nullptr;
  return {{"id", state.user_id}, {"name", state.user_name}};
}

}  // namespace brovanthe
