#pragma once

#include <cstddef>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "json/json_error.h"
#include "json/json_number.h"

namespace brovanthe {

// What begins at the reader's cursor, after whitespace.
enum class JsonToken {
  object,
  array,
  string,
  number,
  literal_true,
  literal_false,
  literal_null,
  end_of_text,
  other
};

// A strict pull reader over JSON text with byte positions. Every operation returns false once
// reading has failed; error() then holds the one error, with the line and column where it stopped.
// The reader never recurses past its nesting limit, and skip_value() does not recurse at all.
class JsonReader {
 public:
  // Arrays and objects may nest 127 levels; the 128th is refused.
  static constexpr std::size_t kNestingLimit = 128;
  static constexpr std::size_t kNoValueBudget = std::numeric_limits<std::size_t>::max();

  enum class Step { item, end, failed };

  // `value_budget`: how many values (an object's keys included) may be taken in; the next one is
  // refused with "more than {} values". Skipped values cost nothing. A generic value takes tens of
  // bytes for each value however short its text ("[[]]" is four bytes for two), so a text from
  // outside that may be read into one needs a budget as well as a size limit.
  explicit JsonReader(std::string_view text, std::size_t value_budget = kNoValueBudget)
      : text_(text), value_budget_(value_budget) {}
  explicit JsonReader(const char* text) : text_(text) {}
  // The reader keeps a view of the text: a temporary would leave it dangling.
  explicit JsonReader(std::string&&) = delete;

  JsonToken peek();

  // Containers. next_member() consumes the separator, the key and the colon (item) or the closing
  // brace (end); next_element() the separator (item) or the closing bracket (end). `first` tells
  // whether the container has had no item yet.
  bool begin_object();
  bool begin_array();
  Step next_member(bool first, std::string& key);
  Step next_element(bool first);
  // Closes an array whose declared positions are all read: "]", or "trailing characters"
  // ("trailing comma" for a comma before the closing bracket).
  bool end_fixed_array();
  // Closes the one-member object form of an enumeration value: "}", else "expected value".
  bool close_variant_object();

  // Scalars, each at a cursor where peek() announced it.
  bool read_string(std::string& out);
  bool read_number(JsonNumber& out);
  bool read_literal();

  // What skipping a value checks besides its syntax.
  enum class Skip {
    // Nothing more, at any nesting depth.
    any_depth,
    // Also what read_value() would refuse (nesting past the limit, numbers out of range), with the
    // same errors: an unread member is refused exactly as if it were taken in.
    as_read_value,
  };

  // Any value: skipped with validation, building nothing and costing nothing of the value budget,
  // or taken in as a generic value (last of repeated keys wins) within the nesting limit.
  bool skip_value(Skip rule = Skip::any_depth);
  bool read_value(nlohmann::json& out);

  // Nothing but whitespace may follow.
  bool expect_end();

  // The value at the cursor is of the wrong kind: "invalid type: {}, expected {}". Scalars are read
  // to describe them; arrays and objects are described by their opening bracket.
  bool fail_invalid_type(std::string_view expected);
  // A data error where the reader stopped (after the last consumed byte).
  bool fail_data(std::string message);
  // A syntax error at the byte under the cursor.
  bool fail_syntax(std::string message);

  const JsonError& error() const { return error_; }
  JsonError& error() { return error_; }
  JsonError take_error() { return std::move(error_); }
  // Where the cursor stands, in bytes from the start of the text.
  std::size_t offset() const { return pos_; }

 private:
  // Counts one more value against the budget.
  bool take_value();
  bool open_container(bool limited);
  Step member_step(bool first, std::string* key);
  Step element_step(bool first);
  bool scan_string(std::string* out);
  bool scan_escape(std::string* out);
  bool scan_hex4(unsigned& value);
  bool scan_number(JsonNumber* out);
  bool fail_at(std::size_t index, JsonErrorCategory category, std::string message);
  bool fail_eof(std::string message) {
    return fail_at(text_.size(), JsonErrorCategory::syntax, std::move(message));
  }
  bool fail_consumed(std::string message) {
    return fail_at(pos_, JsonErrorCategory::syntax, std::move(message));
  }
  bool at_end() const { return pos_ >= text_.size(); }
  unsigned char byte() const { return static_cast<unsigned char>(text_[pos_]); }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::size_t value_budget_ = kNoValueBudget;
  std::size_t values_ = 0;
  JsonError error_;
};

}  // namespace brovanthe
