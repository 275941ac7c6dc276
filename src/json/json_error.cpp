/*
 * Holds the wording of JSON reading errors and the assembly of their path and position. Readers
 * build a message with one of the free functions and put it in a JsonError; a text reader then
 * sets the position, and callers add path steps from the inside out. The text methods only combine
 * these parts and change nothing.
 */
#include "json/json_error.h"

#include <fmt/format.h>

namespace brovanthe {
namespace {

// Only 1 takes the singular; an empty sequence gives "0 elements".
std::string element_count(std::size_t count) {
  return count == 1 ? std::string("1 element") : fmt::format("{} elements", count);
}

}  // namespace

std::string JsonError::text() const {
  if (!has_position()) return message_;
  return fmt::format("{} at line {} column {}", message_, line_, column_);
}

std::string JsonError::text_with_path() const {
  if (path_.empty()) return text();
  return fmt::format("{}: {}", path_, text());
}

std::string JsonError::kind_and_position() const {
  const std::string_view kind =
      category_ == JsonErrorCategory::syntax ? "malformed JSON" : "JSON of an unexpected shape";
  if (!has_position()) return std::string(kind);
  return fmt::format("{} at line {} column {}", kind, line_, column_);
}

void JsonError::set_position(std::size_t line, std::size_t column) {
  line_ = line;
  column_ = column;
}

// Puts one outer step in front of the path, so the calls must run from the innermost value
// outwards. For element 2 of `items` inside `state`, the path grows from "[2]" to "items[2]" and
// then to "state.items[2]".
void JsonError::prefix_key(std::string_view key) {
  if (path_.empty()) {
    path_ = key;
  } else if (path_.front() == '[') {
    // An index follows its key directly, without a dot.
    path_.insert(0, key);
  } else {
    path_ = fmt::format("{}.{}", key, path_);
  }
}

void JsonError::prefix_index(std::size_t index) { path_.insert(0, fmt::format("[{}]", index)); }

std::string invalid_type_message(std::string_view unexpected, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", unexpected, expected);
}

std::string invalid_value_message(std::string_view unexpected, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", unexpected, expected);
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field_message(std::string_view field) { return fmt::format("missing field `{}`", field); }

std::string duplicate_field_message(std::string_view field) {
  return fmt::format("duplicate field `{}`", field);
}

std::string unknown_variant_message(std::string_view given, const std::string_view* names,
                                    std::size_t count) {
  std::string expected;
  if (count == 0) {
    expected = "there are no variants";
  } else if (count == 1) {
    expected = fmt::format("`{}`", names[0]);
  } else if (count == 2) {
    expected = fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    // Reached with three names or more; names keep the order of the array.
    expected = "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) expected += ", ";
      expected += fmt::format("`{}`", names[i]);
    }
  }
  return fmt::format("unknown variant `{}`, expected {}", given, expected);
}

std::string elements_in_sequence(std::size_t count) {
  return fmt::format("{} in sequence", element_count(count));
}

std::string record_with_elements(std::string_view record, std::size_t count) {
  return fmt::format("{} with {}", record, element_count(count));
}

}  // namespace brovanthe
