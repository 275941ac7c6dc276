/*
 * Replays a parsed JSON tree as calls on a JsonWriter, recursing into objects and arrays, so a
 * generic value can be written into the middle of whatever the writer is producing. Depth of
 * nesting is depth of recursion.
 */
#include "shared/protocol/json/json_writer.h"

#include <nlohmann/json.hpp>

namespace brovanthe {

void write_json(JsonWriter& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      out.begin_object();
      for (const auto& [key, member] : value.items()) {
        out.key(key);
        write_json(out, member);
      }
      out.end_object();
      return;
    case nlohmann::json::value_t::array:
      out.begin_array();
      for (const nlohmann::json& element : value) write_json(out, element);
      out.end_array();
      return;
    case nlohmann::json::value_t::string:
      out.string(value.get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      out.boolean(value.get<bool>());
      return;
    // Unsigned and signed integers stay apart so that values above the signed 64-bit maximum keep
    // their full range.
    case nlohmann::json::value_t::number_unsigned:
      out.unsigned_integer(value.get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_integer:
      out.signed_integer(value.get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      out.floating(value.get<double>());
      return;
    // Binary and discarded values have no JSON text form, so they are written as null.
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      out.null();
      return;
  }
}

}  // namespace brovanthe
