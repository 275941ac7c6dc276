#pragma once

#include <string>

#include "json/compact_json_writer.h"
#include "protocol/serializable_json.h"

namespace brovanthe {

// The compact JSON text that a reply body would hold.
template <typename T>
std::string written_json(const T& value) {
  std::string text;
  CompactJsonWriter out(text);
  write_json(out, value);
  return text;
}

}  // namespace brovanthe
