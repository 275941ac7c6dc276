#pragma once

#include <string>
#include <vector>

namespace brovanthe::test_support {

// The lines of `text` between its line feeds: an empty text is one empty line, as a view's
// plain text with one blank line is.
inline std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == '\n') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace brovanthe::test_support
