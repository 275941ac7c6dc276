#pragma once

#include "json/json_writer.h"

namespace brovanthe {

// A record that writes itself with serialize(JsonWriter&) is written the same way when it is nested in
// another record or listed in an array.
template <typename T>
concept SerializesJson = requires(const T& value, JsonWriter& out) {
  value.serialize(out);
};

template <SerializesJson T>
void write_json(JsonWriter& out, const T& value) {
  value.serialize(out);
}

}  // namespace brovanthe
