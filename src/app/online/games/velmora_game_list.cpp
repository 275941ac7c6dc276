/*
 * Reads the platform's game list straight from the reply's text into fixed records, and writes
 * such records back as JSON for the page. Reading goes down one level per function, from reply to
 * list to game to field, all on one JsonReader. Each function returns false on failure and leaves
 * the error in the reader, where the entry point takes it. One table of keys and members serves
 * both directions, so they cannot drift apart.
 */
#include "app/online/games/velmora_game_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/online/exchange/online_exchange.h"
#include "json/json_reader.h"
#include "json/json_value_access.h"

namespace brovanthe {
namespace {

constexpr auto kSkip = JsonReader::Skip::as_read_value;

// A field added here is both read and written; a key not listed is skipped when reading.
constexpr std::array<std::pair<std::string_view, VelmoraGameField VelmoraGame::*>, 5> kFields = {{
    {"id", &VelmoraGame::id},
    {"slug", &VelmoraGame::slug},
    {"name", &VelmoraGame::name},
    {"status", &VelmoraGame::status},
    {"priceCents", &VelmoraGame::price_cents},
}};

// A repeated key keeps its last value, as it would in a generic value.
bool read_field(JsonReader& in, VelmoraGameField& field) {
  switch (in.peek()) {
    case JsonToken::string: {
      std::string text;
      if (!in.read_string(text)) return false;
      field = std::move(text);
      return true;
    }
    case JsonToken::number: {
      JsonNumber number;
      if (!in.read_number(number)) return false;
      field = number;
      return true;
    }
    default:
      // The reset matters for a repeated key: "id":"a" followed by "id":null leaves the game
      // without an id.
      field = std::monostate{};
      return in.skip_value(kSkip);
  }
}

bool read_game(JsonReader& in, VelmoraGame& game) {
  if (!in.begin_object()) return false;
  std::string key;
  for (bool first = true;; first = false) {
    const JsonReader::Step step = in.next_member(first, key);
    // The end of the object is success; any other step that is not an item is a failure.
    if (step != JsonReader::Step::item) return step == JsonReader::Step::end;
    const auto* field =
        std::find_if(kFields.begin(), kFields.end(), [&](const auto& f) { return f.first == key; });
    if (!(field == kFields.end() ? in.skip_value(kSkip) : read_field(in, game.*(field->second))))
      return false;
  }
}

bool read_games(JsonReader& in, std::vector<VelmoraGame>& games) {
  // A repeated "games" member starts afresh instead of adding to the earlier list.
  games.clear();
  if (!in.begin_array()) return false;
  for (std::size_t count = 0;; ++count) {
    const JsonReader::Step step = in.next_element(count == 0);
    if (step != JsonReader::Step::item) return step == JsonReader::Step::end;
    // `count` includes skipped elements, not just games. A list of exactly 5000 reaches its end
    // above; a 5001st element arrives with `count` at 5000 and fails before it is read.
    if (count == kVelmoraGameListLimit) {
      return in.fail_data(fmt::format("more than {} games", kVelmoraGameListLimit));
    }
    const bool read =
        in.peek() == JsonToken::object ? read_game(in, games.emplace_back()) : in.skip_value(kSkip);
    if (!read) return false;
  }
}

bool read_reply(JsonReader& in, std::vector<VelmoraGame>& games) {
  // The value is still read through, so broken JSON is an error while a sound reply of another
  // type gives no games.
  if (in.peek() != JsonToken::object) return in.skip_value(kSkip);
  if (!in.begin_object()) return false;
  std::string key;
  for (bool first = true;; first = false) {
    const JsonReader::Step step = in.next_member(first, key);
    if (step != JsonReader::Step::item) return step == JsonReader::Step::end;
    if (key != "games") {
      if (!in.skip_value(kSkip)) return false;
    } else if (in.peek() == JsonToken::array) {
      if (!read_games(in, games)) return false;
    } else {
      // The last "games" wins even when it is no array, so games read from an earlier one are
      // dropped.
      games.clear();
      if (!in.skip_value(kSkip)) return false;
    }
  }
}

// The field must hold a string or a number: std::get throws on an empty one, which the caller
// filters out.
nlohmann::json field_value(const VelmoraGameField& field) {
  if (const auto* text = std::get_if<std::string>(&field)) return *text;
  return json_value_of(std::get<JsonNumber>(field));
}

}  // namespace

JsonResult<std::vector<VelmoraGame>> read_velmora_game_list(std::string_view body) {
  JsonReader in(body, kServiceReplyValueBudget);
  std::vector<VelmoraGame> games;
  // The check for the end refuses text that follows a complete value.
  if (!read_reply(in, games) || !in.expect_end()) return in.take_error();
  return games;
}

nlohmann::json velmora_game_list_json(const std::vector<VelmoraGame>& games) {
  nlohmann::json list = nlohmann::json::array();
  for (const VelmoraGame& game : games) {
    nlohmann::json& entry = list.emplace_back(nlohmann::json::object());
    for (const auto& [key, member] : kFields) {
      const VelmoraGameField& field = game.*member;
      // An empty field leaves its key out instead of writing null; a game with no fields becomes
      // {}.
      if (!std::holds_alternative<std::monostate>(field)) entry[std::string(key)] = field_value(field);
    }
  }
  return list;
}

}  // namespace brovanthe
