#pragma once

#include <nlohmann/json_fwd.hpp>

#include "json/json_error.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// The target's name string.
void write_json(JsonWriter& out, TerminalTarget target);
// From text (request bodies): a name, or an object with the name as single key and null as value.
bool read_json(JsonReader& in, TerminalTarget& out);
// From a generic value (client messages): a name, or an object with the name as single key and
// null or an empty object as value.
bool read_json(const nlohmann::json& value, TerminalTarget& out, JsonError& error);

}  // namespace brovanthe
