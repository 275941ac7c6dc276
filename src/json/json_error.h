#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace brovanthe {

// Malformed JSON versus well-formed JSON of the wrong shape: the HTTP routes answer the two differently.
enum class JsonErrorCategory { syntax, data };

// One reading error. The message is the bare text ("missing field `code`"); a text reader adds the
// line and column where it stopped, and record readers note the path of the value at fault.
class JsonError {
 public:
  JsonError() = default;
  JsonError(JsonErrorCategory category, std::string message)
      : category_(category), message_(std::move(message)) {}

  JsonErrorCategory category() const { return category_; }
  const std::string& message() const { return message_; }
  const std::string& path() const { return path_; }
  bool has_position() const { return line_ != 0; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

  // The message with " at line {} column {}" when it has a position: what clients of /ws are sent.
  std::string text() const;
  // text() preceded by "path: " when the error lies inside a member or element.
  std::string text_with_path() const;
  // The error's kind and position alone, "malformed JSON at line {} column {}" or "JSON of an
  // unexpected shape at line {} column {}": for a text that carries a secret, which the message or
  // the path could quote ("invalid type: string \"{token}\"").
  std::string kind_and_position() const;

  void set_position(std::size_t line, std::size_t column);
  // Called while unwinding out of a member's or element's value, innermost step first.
  void prefix_key(std::string_view key);
  void prefix_index(std::size_t index);

 private:
  JsonErrorCategory category_ = JsonErrorCategory::data;
  std::string message_;
  std::string path_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

// The data-error templates shared by every reader.
std::string invalid_type_message(std::string_view unexpected, std::string_view expected);
std::string invalid_value_message(std::string_view unexpected, std::string_view expected);
std::string invalid_length_message(std::size_t length, std::string_view expected);
std::string missing_field_message(std::string_view field);
std::string duplicate_field_message(std::string_view field);
// "one of `a`, `b`, `c`", or "`a` or `b`" for two names.
std::string unknown_variant_message(std::string_view given, const std::string_view* names, std::size_t count);
// "1 element in sequence" or "{} elements in sequence": what a generic sequence held.
std::string elements_in_sequence(std::size_t count);
// "{record} with 1 element" or "{record} with {} elements": what the array form of a record holds.
std::string record_with_elements(std::string_view record, std::size_t count);

// A value read from JSON, or the error that stopped the reading.
template <typename T>
using JsonResult = Result<T, JsonError>;

}  // namespace brovanthe
