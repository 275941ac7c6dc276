/*
 * Walks JSON text with one cursor, pos_, and reports what stopped it with line and column. peek()
 * skips whitespace and classifies the next token, and the other methods rely on it to leave the
 * cursor on a token's first byte. Opening a container raises depth_, and whichever step consumes
 * its closing bracket lowers it again. The caller alternates next_member() or next_element() with
 * reading one value, until Step::end. Failures go through fail_at(), which stores the error and
 * returns false.
 */
#include "json/json_reader.h"

#include <fmt/format.h>

#include <algorithm>

#include "json/value_description.h"

namespace brovanthe {

namespace {

bool is_whitespace(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

}  // namespace

// Moves past whitespace but not the token, so repeated calls give the same answer. Only the first
// byte is examined: "nope" counts as literal_null until the literal is read.
JsonToken JsonReader::peek() {
  while (!at_end() && is_whitespace(byte())) ++pos_;
  if (at_end()) return JsonToken::end_of_text;
  switch (byte()) {
    case '{':
      return JsonToken::object;
    case '[':
      return JsonToken::array;
    case '"':
      return JsonToken::string;
    case 't':
      return JsonToken::literal_true;
    case 'f':
      return JsonToken::literal_false;
    case 'n':
      return JsonToken::literal_null;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return JsonToken::number;
    default:
      return JsonToken::other;
  }
}

// Exactly value_budget_ values are accepted; the next one fails.
bool JsonReader::take_value() {
  if (values_ == value_budget_) return fail_data(fmt::format("more than {} values", value_budget_));
  ++values_;
  return true;
}

// The bracket is skipped unchecked, so the caller must have peeked at it. With `limited`, depth_
// can reach at most kNestingLimit - 1; without it the level is still counted, because the closing
// step lowers depth_ regardless.
bool JsonReader::open_container(bool limited) {
  if (limited && depth_ + 1 >= kNestingLimit) return fail_syntax("recursion limit exceeded");
  if (!take_value()) return false;
  ++depth_;
  ++pos_;
  return true;
}

bool JsonReader::begin_object() { return open_container(true); }
bool JsonReader::begin_array() { return open_container(true); }

JsonReader::Step JsonReader::next_member(bool first, std::string& key) {
  key.clear();
  return member_step(first, &key);
}

JsonReader::Step JsonReader::next_element(bool first) { return element_step(first); }

JsonReader::Step JsonReader::member_step(bool first, std::string* key) {
  JsonToken token = peek();
  if (token == JsonToken::end_of_text) {
    fail_eof("EOF while parsing an object");
    return Step::failed;
  }
  // Tested before the comma, so it ends an empty object as well as one whose last member has just
  // been read.
  if (byte() == '}') {
    ++pos_;
    --depth_;
    return Step::end;
  }
  if (!first) {
    if (byte() != ',') {
      fail_syntax("expected `,` or `}`");
      return Step::failed;
    }
    ++pos_;
    token = peek();
    if (token == JsonToken::end_of_text) {
      fail_eof("EOF while parsing a value");
      return Step::failed;
    }
    // A brace here can only follow a comma, since the check above has already handled a plain end.
    if (byte() == '}') {
      fail_syntax("trailing comma");
      return Step::failed;
    }
  }
  if (token != JsonToken::string) {
    fail_syntax("key must be a string");
    return Step::failed;
  }
  if (!scan_string(key)) return Step::failed;
  if (peek() == JsonToken::end_of_text) {
    fail_eof("EOF while parsing an object");
    return Step::failed;
  }
  if (byte() != ':') {
    fail_syntax("expected `:`");
    return Step::failed;
  }
  // With the colon passed, the caller must read the member's value before asking for the next
  // member.
  ++pos_;
  return Step::item;
}

JsonReader::Step JsonReader::element_step(bool first) {
  if (peek() == JsonToken::end_of_text) {
    fail_eof("EOF while parsing a list");
    return Step::failed;
  }
  if (byte() == ']') {
    ++pos_;
    --depth_;
    return Step::end;
  }
  if (!first) {
    if (byte() != ',') {
      fail_syntax("expected `,` or `]`");
      return Step::failed;
    }
    ++pos_;
    if (peek() == JsonToken::end_of_text) {
      fail_eof("EOF while parsing a value");
      return Step::failed;
    }
    if (byte() == ']') {
      fail_syntax("trailing comma");
      return Step::failed;
    }
  }
  return Step::item;
}

// Closes an array whose expected elements have all been read. After two elements, "]" succeeds,
// ",]" is a trailing comma and ",3]" is trailing characters, reported at the 3 because the cursor
// has moved past the comma.
bool JsonReader::end_fixed_array() {
  if (peek() == JsonToken::end_of_text) return fail_eof("EOF while parsing a list");
  if (byte() == ']') {
    ++pos_;
    --depth_;
    return true;
  }
  if (byte() == ',') {
    ++pos_;
    if (peek() != JsonToken::end_of_text && byte() == ']') return fail_syntax("trailing comma");
  }
  return fail_syntax("trailing characters");
}

bool JsonReader::close_variant_object() {
  if (peek() == JsonToken::end_of_text) return fail_eof("EOF while parsing an object");
  // Uses pos_ itself, so the column is one less than fail_syntax() would give: in
  // {"a":null,"b":null} the comma is the tenth byte, and column 9 is reported.
  if (byte() != '}') return fail_at(pos_, JsonErrorCategory::syntax, "expected value");
  ++pos_;
  --depth_;
  return true;
}

bool JsonReader::expect_end() {
  if (peek() == JsonToken::end_of_text) return true;
  return fail_syntax("trailing characters");
}

// Always returns false. A scalar is read in full so the message can describe it, which leaves the
// position after it; if it is itself malformed, that error stands instead. Objects and arrays are
// not entered.
bool JsonReader::fail_invalid_type(std::string_view expected) {
  std::string description;
  switch (peek()) {
    case JsonToken::object:
      description = kMapDescription;
      break;
    case JsonToken::array:
      description = kSequenceDescription;
      break;
    case JsonToken::string: {
      std::string text;
      if (!scan_string(&text)) return false;
      description = describe_string(text);
      break;
    }
    case JsonToken::number: {
      JsonNumber number;
      if (!scan_number(&number)) return false;
      description = describe_number(number);
      break;
    }
    case JsonToken::literal_true:
    case JsonToken::literal_false:
    case JsonToken::literal_null: {
      // Kept before read_literal() moves the cursor past the word.
      const JsonToken token = peek();
      if (!read_literal()) return false;
      description = token == JsonToken::literal_null ? std::string(kNullDescription)
                                                     : describe_boolean(token == JsonToken::literal_true);
      break;
    }
    case JsonToken::end_of_text:
      return fail_eof("EOF while parsing a value");
    case JsonToken::other:
      return fail_syntax("expected value");
  }
  return fail_data(invalid_type_message(description, expected));
}

// Points at the last byte consumed, since the value was well formed and has usually been read
// already.
bool JsonReader::fail_data(std::string message) {
  return fail_at(pos_, JsonErrorCategory::data, std::move(message));
}

bool JsonReader::fail_syntax(std::string message) {
  // Points at the offending byte itself, counted from 1; the minimum keeps the index within the
  // text when the cursor is at its end.
  return fail_at(std::min(pos_ + 1, text_.size()), JsonErrorCategory::syntax, std::move(message));
}

bool JsonReader::fail_at(std::size_t index, JsonErrorCategory category, std::string message) {
  const std::string_view before = text_.substr(0, index);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const auto line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  error_ = JsonError(category, std::move(message));
  error_.set_position(line, index - line_start);
  return false;
}

}  // namespace brovanthe
