#pragma once

#include <cstddef>
#include <string_view>

namespace brovanthe::test_support {

// How often `part` occurs in `text`, overlapping occurrences included.
inline std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t pos = text.find(part); pos != std::string_view::npos; pos = text.find(part, pos + 1)) {
    ++count;
  }
  return count;
}

}  // namespace brovanthe::test_support
