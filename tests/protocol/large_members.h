#pragma once

#include <cstddef>
#include <string>

namespace brovanthe {

// Member values far larger than any message needs, for readers that must pass over them.

// A JSON string of `length` plain characters.
inline std::string long_string(std::size_t length) { return '"' + std::string(length, 'x') + '"'; }

// A JSON array of `count` zeros.
inline std::string wide_array(std::size_t count) {
  std::string text = "[0";
  text.reserve(2 * count + 1);
  for (std::size_t i = 1; i < count; ++i) text += ",0";
  return text + ']';
}

// `depth` arrays nested inside each other.
inline std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace brovanthe
