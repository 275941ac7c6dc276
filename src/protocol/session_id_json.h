#pragma once

#include <nlohmann/json_fwd.hpp>

#include "json/json_error.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "protocol/session_id.h"

namespace brovanthe {

// The 36-character lower-case hyphenated text.
void write_json(JsonWriter& out, const SessionId& id);
// A string in one of the four id forms; otherwise "UUID parsing failed: {}" or, for a value that is
// no string, "invalid type: {}, expected a formatted UUID string".
bool read_json(JsonReader& in, SessionId& out);
bool read_json(const nlohmann::json& value, SessionId& out, JsonError& error);

}  // namespace brovanthe
