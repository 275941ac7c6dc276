#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "json/json_number.h"

namespace brovanthe {

// The descriptions of an offending value in "invalid type: {}, expected {}" and its sibling:
// "boolean `true`", "integer `-1`", "floating point `80.0`", "string \"a\\nb\"", "null",
// "sequence", "map".
std::string describe_boolean(bool value);
std::string describe_number(const JsonNumber& number);
std::string describe_string(std::string_view text);
std::string describe_value(const nlohmann::json& value);
inline constexpr std::string_view kNullDescription = "null";
inline constexpr std::string_view kSequenceDescription = "sequence";
inline constexpr std::string_view kMapDescription = "map";

// Shortest round-trip digits in plain notation, never an exponent, with ".0" added to a whole
// value: 80.0 -> "80.0", 2^64 -> "18446744073709552000.0", 1e-7 -> "0.0000001".
std::string format_float_plain(double value);

}  // namespace brovanthe
