/*
 * Builds the key paths and the final message for configuration errors. Paths grow one step at a
 * time from the root: "gateway", then "gateway.cors_origins", then "gateway.cors_origins[1]".
 */
#include "config/config_key_error.h"

#include <fmt/format.h>

namespace brovanthe {

std::string config_child_path(std::string_view parent, std::string_view key) {
  return parent.empty() ? std::string(key) : fmt::format("{}.{}", parent, key);
}

std::string config_element_path(std::string_view parent, std::size_t index) {
  return fmt::format("{}[{}]", parent, index);
}

std::string escaped_control_characters(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      escaped += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

Error config_key_error(std::string_view problem, std::string_view path, std::uint32_t line,
                       std::uint32_t column) {
  const std::string key = path.empty() ? std::string() : fmt::format(" for key `{}`", path);
  // Escaping comes after formatting, so it covers the problem text as well as the path.
  return Error(
      escaped_control_characters(fmt::format("{}{} at line {}, column {}", problem, key, line, column)));
}

}  // namespace brovanthe
