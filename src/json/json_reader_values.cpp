/*
 * Consumes one whole JSON value of any kind, either discarding it or building a generic value from
 * it. Both ways dispatch on peek() and use the same scalar scanners, but skipping keeps its own
 * stack of open containers while building calls itself for each nested value. Building therefore
 * depends on the nesting limit to bound the call stack.
 */
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "json/json_value_access.h"

namespace brovanthe {

bool JsonReader::skip_value(Skip rule) {
  // What is skipped is not kept, so it does not count against the budget.
  struct Uncounted {
    JsonReader& reader;
    // Both are put back on every way out, failures included, so a skip leaves the count as it was.
    const std::size_t values = reader.values_;
    const std::size_t budget = std::exchange(reader.value_budget_, kNoValueBudget);
    ~Uncounted() {
      reader.values_ = values;
      reader.value_budget_ = budget;
    }
  } uncounted{*this};
  // Iterative: an ignored value may nest deeper than the nesting limit, and must not cost stack.
  const bool as_read_value = rule == Skip::as_read_value;
  // Its content is never used; passing it makes scan_number() go on to the range check.
  JsonNumber number;
  // One flag per open container, innermost last, tells which kind of separator and closing bracket
  // to expect.
  std::vector<bool> open_is_object;
  for (;;) {
    switch (peek()) {
      case JsonToken::object:
      case JsonToken::array: {
        const bool object = byte() == '{';
        if (!open_container(as_read_value)) return false;
        open_is_object.push_back(object);
        const Step step = object ? member_step(true, nullptr) : element_step(true);
        if (step == Step::failed) return false;
        // Goes back to peek() for the first child. An empty container instead counts as a complete
        // value and falls through to the loop below.
        if (step == Step::item) continue;
        open_is_object.pop_back();
        break;
      }
      case JsonToken::string:
        if (!scan_string(nullptr)) return false;
        break;
      case JsonToken::number:
        if (!scan_number(as_read_value ? &number : nullptr)) return false;
        break;
      case JsonToken::literal_true:
      case JsonToken::literal_false:
      case JsonToken::literal_null:
        if (!read_literal()) return false;
        break;
      case JsonToken::end_of_text:
        return fail_eof("EOF while parsing a value");
      case JsonToken::other:
        return fail_syntax("expected value");
    }
    // A value is complete: close the containers it completes, or go on to the next item.
    for (;;) {
      // In [[],1] the inner array is complete at once; the outer one then yields its comma, 1 is
      // scanned, and the closing bracket empties the stack and ends the skip.
      if (open_is_object.empty()) return true;
      const Step step = open_is_object.back() ? member_step(false, nullptr) : element_step(false);
      if (step == Step::failed) return false;
      if (step == Step::item) break;
      open_is_object.pop_back();
    }
  }
}

// On failure `out` may be left partly filled, so it is usable only after true.
bool JsonReader::read_value(nlohmann::json& out) {
  switch (peek()) {
    case JsonToken::object: {
      if (!begin_object()) return false;
      // Set before the first member, so {} gives an empty object and not null.
      out = nlohmann::json::object();
      std::string key;
      for (bool first = true;; first = false) {
        const Step step = next_member(first, key);
        if (step == Step::failed) return false;
        if (step == Step::end) return true;
        nlohmann::json member;
        if (!read_value(member)) return false;
        // Assignment through the key is what lets a repeated key overwrite the earlier value.
        out[key] = std::move(member);
      }
    }
    case JsonToken::array: {
      if (!begin_array()) return false;
      out = nlohmann::json::array();
      for (bool first = true;; first = false) {
        const Step step = next_element(first);
        if (step == Step::failed) return false;
        if (step == Step::end) return true;
        nlohmann::json element;
        if (!read_value(element)) return false;
        out.push_back(std::move(element));
      }
    }
    case JsonToken::string: {
      std::string text;
      if (!read_string(text)) return false;
      out = std::move(text);
      return true;
    }
    case JsonToken::number: {
      JsonNumber number;
      if (!read_number(number)) return false;
      out = json_value_of(number);
      return true;
    }
    case JsonToken::literal_true:
    case JsonToken::literal_false:
    case JsonToken::literal_null: {
      // Taken before read_literal(), which moves the cursor on and does not say which word it
      // read.
      const JsonToken token = peek();
      if (!read_literal()) return false;
      if (token == JsonToken::literal_null) {
        out = nullptr;
      } else {
        out = token == JsonToken::literal_true;
      }
      return true;
    }
    case JsonToken::end_of_text:
      return fail_eof("EOF while parsing a value");
    case JsonToken::other:
      return fail_syntax("expected value");
  }
  return false;
}

}  // namespace brovanthe
