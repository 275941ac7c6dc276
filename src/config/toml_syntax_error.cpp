#include "config/toml_syntax_error.h"

#include <optional>
#include <string>

#include "base/utf8_text.h"
#include "config/config_key_error.h"
#include "config/toml_error_description.h"

namespace brovanthe {
namespace {

// The 1-based line `number` of `text`, without its line break.
std::optional<std::string_view> line_of(std::string_view text, toml::source_index number) {
  std::size_t start = 0;
  for (toml::source_index line = 1; line < number; ++line) {
    start = text.find('\n', start);
    if (start == std::string_view::npos) return std::nullopt;
    ++start;
  }
  std::string_view line = text.substr(start, text.find('\n', start) - start);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The byte of `line` where the 1-based `column`, counted in code points, stands.
std::size_t byte_of_column(std::string_view line, toml::source_index column) {
  std::size_t at = 0;
  for (toml::source_index counted = 1; counted < column && at < line.size(); ++counted) {
    (void)next_code_point(line, at);
  }
  return at;
}

// The path of the integer value that starts on `line`, in the reader's form ("a.b[1].c").
std::optional<std::string> path_of_value_on(const toml::node& node, toml::source_index line,
                                            const std::string& path) {
  if (node.is_integer() && node.source().begin.line == line) return path;
  if (const auto* table = node.as_table()) {
    for (const auto& [key, child] : *table) {
      if (auto found = path_of_value_on(child, line, config_child_path(path, key.str()))) return found;
    }
  } else if (const auto* array = node.as_array()) {
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (auto found = path_of_value_on(*array->get(i), line, config_element_path(path, i))) return found;
    }
  }
  return std::nullopt;
}

// The key that the faulty line sets, when it is "key = value" with the fault after the "=": toml++
// itself reads the lines before it followed by that key and a stand-in value, and tells where the
// stand-in went. Any doubt (a fault in a multi-line value, in a key, a key that cannot be read
// this way) leaves the key untold.
std::optional<std::string> key_of_faulty_line(std::string_view text, const toml::source_position& fault) {
  const auto line = line_of(text, fault.line);
  if (!line) return std::nullopt;
  const std::size_t equals = line->find('=');
  if (equals == std::string_view::npos || fault.column <= equals + 1) return std::nullopt;
  const std::size_t before = static_cast<std::size_t>(line->data() - text.data());
  std::string probe(text.substr(0, before));
  probe.append(line->substr(0, equals)).append("= 0\n");
  try {
    return path_of_value_on(toml::parse(std::string_view(probe)), fault.line, "");
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

}  // namespace

Error toml_syntax_error(const toml::parse_error& error, std::string_view text) {
  std::string_view description = error.description();
  // It stands after "failed to parse config": "Error while parsing boolean" says it twice.
  if (description.starts_with("Error while "))
    description.remove_prefix(std::string_view("Error while ").size());
  const auto& begin = error.source().begin;
  const std::string_view line = line_of(text, begin.line).value_or("");
  const auto key = key_of_faulty_line(text, begin);
  return config_key_error(readable_toml_description(description, line, byte_of_column(line, begin.column)),
                          key.value_or(""), begin.line, begin.column);
}

}  // namespace brovanthe
