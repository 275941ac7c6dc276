#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json_error.h"
#include "json/json_number.h"

namespace brovanthe {

// A field of a listed game as the platform gave it, when it is a string or a number; anything else
// is left out, as the page would show nothing useful of it.
using VelmoraGameField = std::variant<std::monostate, std::string, JsonNumber>;

// One game of the user's list: the fields the page shows and sends back (id and slug).
struct VelmoraGame {
  VelmoraGameField id;
  VelmoraGameField slug;
  VelmoraGameField name;
  VelmoraGameField status;
  VelmoraGameField price_cents;  // priceCents
};

// How many games a list may hold: far more than one user makes, far less than a reply could list.
constexpr std::size_t kVelmoraGameListLimit = 5000;

// The games of a list reply: the reply's member `games` (the last one, if repeated) when the reply
// is an object and that member an array, each element that is an object read into a VelmoraGame,
// other elements and members skipped; no games otherwise. The whole body must be one JSON value
// within the nesting limit and kServiceReplyValueBudget; more than kVelmoraGameListLimit elements
// are refused with "more than 5000 games". Errors carry their line and column.
JsonResult<std::vector<VelmoraGame>> read_velmora_game_list(std::string_view body);

// The games as the page reads them: objects of the fields given, under the platform's keys.
nlohmann::json velmora_game_list_json(const std::vector<VelmoraGame>& games);

}  // namespace brovanthe
